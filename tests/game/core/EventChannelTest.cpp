/*
 * Checks the event channels, which keep a list of listeners and call them in order when raised,
 * and the static `Events` hub built on the same idea. A listener entry is a target plus either a
 * method or an integer key, and that pair decides which entry a removal takes. The tests raise a
 * channel and compare a shared journal of calls, including changes made to the list during a raise
 * and targets destroyed while still listed. The last test loads channels from JSON through the
 * asset cache.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "game/GameTypes.h"
#include "game/core/Events.h"
#include "game/core/IntEvent.h"
#include "game/core/Vector3Event.h"
#include "game/core/VoidEvent.h"
#include "tests/support/TempDir.h"

using EventScripts::GameAssets::GameEvents::IntEvent;
using EventScripts::GameAssets::GameEvents::VoidEvent;

namespace {

// A plain listener that writes "<name>:<payload>" into a shared journal.
struct Listener {
    std::string name;
    // Not owned: the journal belongs to the fixture and is shared, so the order of calls across
    // several listeners can be read from it.
    std::vector<std::string>* journal;

    void OnInt(int v) { journal->push_back(name + ":" + std::to_string(v)); }
    void OnVoid() { journal->push_back(name); }
};

// A listener that is an engine object, to show what happens once it is destroyed.
class ListeningComponent : public engine::Component {
public:
    int calls = 0;
    void OnRaised() { ++calls; }
};

class EventChannel : public ::testing::Test {
protected:
    // The hub's actions are static and outlive a test, so they are emptied before and after each
    // one. Otherwise an entry could point at a `Listener` of a fixture that is already gone.
    void SetUp() override { Events::Clear(); }
    void TearDown() override { Events::Clear(); }

    std::vector<std::string> journal;
    Listener a{"a", &journal};
    Listener b{"b", &journal};
    Listener c{"c", &journal};
};

TEST_F(EventChannel, CallsListenersInOrderOnceForEveryTimeTheyWereAdded) {
    IntEvent channel;
    channel.AddListener({&a, &Listener::OnInt});
    channel.AddListener({&b, &Listener::OnInt});
    channel.AddListener({&a, &Listener::OnInt});
    channel.Raise(4);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:4", "b:4", "a:4"}));

    // The last occurrence goes: a stays before b.
    journal.clear();
    // The list is a, b, a. Taking the first match would leave b, a; taking the last leaves a, b,
    // which the next raise shows.
    channel.RemoveListener({&a, &Listener::OnInt});
    channel.Raise(5);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:5", "b:5"}));

    journal.clear();
    channel.RemoveListener({&a, &Listener::OnInt});
    channel.RemoveListener({&a, &Listener::OnInt});  // no longer listed: nothing changes
    channel.Raise(6);
    EXPECT_EQ(journal, (std::vector<std::string>{"b:6"}));
}

TEST_F(EventChannel, EqualityIsSameTargetAndSameMethod) {
    VoidEvent channel;
    channel.AddListener({&a, &Listener::OnVoid});
    channel.AddListener({&b, &Listener::OnVoid});
    // Two lambdas can't be compared, so the key 7 stands for the callback in equality checks.
    channel.AddListener({&c, 7, [this] { journal.push_back("c7"); }});
    // Neither another target's method, nor another method of the target, nor another key is equal.
    channel.RemoveListener({&c, &Listener::OnVoid});
    channel.RemoveListener({&c, 8, [] {}});
    channel.Raise();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "c7"}));

    journal.clear();
    channel.RemoveListener({&c, 7, [] {}});  // a freshly made callback of the same key is equal
    channel.RemoveListener({&a, &Listener::OnVoid});
    channel.Raise();
    EXPECT_EQ(journal, (std::vector<std::string>{"b"}));
}

TEST_F(EventChannel, IntEventWithDefineBeforehandDeliversItsOwnValue) {
    struct Case {
        bool defineBeforehand;
        int raised;
        std::string expected;
    };
    // With the flag set, the raised 3 and -8 both arrive as 42; without it the raised 3 passes
    // through and 42 is ignored.
    for (const Case& k : {Case{true, 3, "a:42"}, Case{true, -8, "a:42"}, Case{false, 3, "a:3"}}) {
        journal.clear();
        // A fresh channel per case keeps listeners of earlier cases from adding entries to the
        // journal.
        IntEvent channel;
        channel.defineBeforehand = k.defineBeforehand;
        channel.alreadyDefinedValue = 42;
        channel.AddListener({&a, &Listener::OnInt});
        channel.Raise(k.raised);
        EXPECT_EQ(journal, std::vector<std::string>{k.expected}) << "raised " << k.raised;
    }
}

TEST_F(EventChannel, AListenerRemovingItselfDoesNotStopTheOthersOfThatRaise) {
    VoidEvent channel;
    channel.AddListener({&a, &Listener::OnVoid});
    channel.AddListener({&b, 1, [&] {
                             journal.push_back("b");
                             // The callback may be null here, as target and key alone pick the
                             // entry. The removal happens while the channel is still walking its
                             // listeners, and c must still get its turn.
                             channel.RemoveListener({&b, 1, nullptr});
                         }});
    channel.AddListener({&c, &Listener::OnVoid});
    channel.Raise();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "c"}));

    journal.clear();
    channel.Raise();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "c"}));
    // Three were added and b took itself out, which leaves a and c.
    EXPECT_EQ(channel.gameEvent.Count(), 2u);
}

TEST_F(EventChannel, AListenerAddedDuringARaiseWaitsForTheNextOne) {
    VoidEvent channel;
    channel.AddListener({&a, 1, [&] {
                             journal.push_back("a");
                             // This runs on each raise, so the second raise lists b a second time.
                             // That raise still calls b once, because the new entry waits for the
                             // one after.
                             channel.AddListener({&b, &Listener::OnVoid});
                         }});
    channel.Raise();
    EXPECT_EQ(journal, std::vector<std::string>{"a"});
    journal.clear();
    channel.Raise();
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b"}));
}

TEST_F(EventChannel, ADestroyedTargetThatNeverRemovedItselfIsNotCalled) {
    engine::World world;
    VoidEvent channel;
    auto& listener = world.CreateObject("Listener").AddComponent<ListeningComponent>();
    channel.AddListener({&listener, &ListeningComponent::OnRaised});
    channel.Raise();
    EXPECT_EQ(listener.calls, 1);

    world.Destroy(listener.Owner());
    // The object goes at the end of the step, so `listener` must not be read from here on; the
    // count below is taken from the channel instead.
    world.Step(1.0f / 60.0f);
    channel.Raise();  // the entry stays, but its target is gone: no call into freed memory
    EXPECT_EQ(channel.gameEvent.Count(), 1u);

    // A new object, possibly at the same address, is not mistaken for the stale entry.
    auto& next = world.CreateObject("Next").AddComponent<ListeningComponent>();
    channel.AddListener({&next, &ListeningComponent::OnRaised});
    // The list holds the stale entry and the new one. The removal must take the new one, leaving a
    // count of 1, even if both targets share an address.
    channel.RemoveListener({&next, &ListeningComponent::OnRaised});
    EXPECT_EQ(channel.gameEvent.Count(), 1u);
    channel.AddListener({&next, &ListeningComponent::OnRaised});
    channel.Raise();
    // One call from one raise: the stale entry did not reach the new object as a second call.
    EXPECT_EQ(next.calls, 1);
}

TEST_F(EventChannel, Vector3EventDeliversThePayload) {
    Vector3Event channel;
    glm::vec3 got(0.0f);
    // Its value is never used; its address merely serves as the identity of the target.
    int target = 0;
    channel.AddListener({&target, 1, [&](glm::vec3 v) { got = v; }});
    channel.Raise(glm::vec3(1, 2, 3));
    EXPECT_EQ(got, glm::vec3(1, 2, 3));
}

TEST_F(EventChannel, HubActionsCarryTheirPayloadsAndClearEmptiesAllNine) {
    std::string vfx;
    int t = 0;
    Events::SpawnVFXForUIEvent.Add({&t, 1, [&](std::string tag, glm::vec3 p, float scale) {
                                        // The casts to int drop the decimals, so 7.0 and 3.0 are
                                        // written as 7 and 3.
                                        vfx = tag + " " + std::to_string(static_cast<int>(p.y)) + " " +
                                              std::to_string(static_cast<int>(scale));
                                    }});
    Events::SpawnVFXForUIEvent.Invoke("confetti", glm::vec3(0, 7, 0), 3.0f);
    EXPECT_EQ(vfx, "confetti 7 3");

    Events::ScoreAdded.Add({&a, &Listener::OnInt});
    Events::ScoreAdded.Add({&b, &Listener::OnInt});
    Events::ScoreAdded.Invoke(-20);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:-20", "b:-20"}));

    // The six actions without a payload share one type, so they can be filled in a loop. With the
    // two score listeners, the money one and the VFX one, ten entries are listed before the clear.
    for (auto* action :
         {&Events::LevelCompletedEvent, &Events::StopConfettiesEvent, &Events::LevelStartedEvent,
          &Events::MaterialStackedEvent, &Events::EnginePartFinished, &Events::UpgradedChar})
        action->Add({&a, &Listener::OnVoid});
    Events::SpawnMoneyEvent.Add({&t, 2, [](glm::vec3, float) {}});

    Events::Clear();
    // Counts are unsigned and can't cancel each other out, so a sum of 0 means that each of the
    // nine is empty.
    EXPECT_EQ(Events::LevelCompletedEvent.Count() + Events::StopConfettiesEvent.Count() +
                  Events::LevelStartedEvent.Count() + Events::SpawnMoneyEvent.Count() +
                  Events::SpawnVFXForUIEvent.Count() + Events::ScoreAdded.Count() +
                  Events::MaterialStackedEvent.Count() + Events::EnginePartFinished.Count() +
                  Events::UpgradedChar.Count(),
              0u);
}

TEST(EventChannelData, LoadsFromJsonThroughTheAssetCache) {
    // The files name their classes as text, so the types are registered before the first load.
    RegisterGameTypes();
    testing_support::TempDir dir;
    dir.Write("events/rail.json", R"({"type": "VoidEvent", "eventInfo": "a rail became free"})");
    dir.Write(
        "events/bonus.json",
        R"({"type": "IntEvent", "eventInfo": "bonus", "defineBeforehand": true, "alreadyDefinedValue": 9})");
    dir.Write("events/abstract.json", R"({"type": "GameEvent"})");
    // The misspelt key is deliberate: an unknown field has to fail the load, not leave the flag
    // silently at its default.
    dir.Write("events/typo.json", R"({"type": "IntEvent", "defineBeforhand": true})");

    engine::World world;
    world.Assets().SetDataRoot(dir.Path());
    std::vector<engine::LoadError> errors;
    auto rail = world.Assets().Load<VoidEvent>("events/rail.json", errors);
    auto bonus = world.Assets().Load<IntEvent>("events/bonus.json", errors);
    // The message is built only when the check fails, so `front()` is not called on an empty list.
    ASSERT_TRUE(errors.empty()) << errors.front().ToString();
    ASSERT_TRUE(rail && bonus);
    EXPECT_EQ(rail->eventInfo, "a rail became free");
    EXPECT_EQ(world.Assets().Load<IntEvent>("events/bonus.json", errors), bonus)
        << "one shared asset per file";

    int got = 0;
    bonus->AddListener({&got, 1, [&](int v) { got = v; }});
    // The loaded flag and value take effect: 1 is raised, 9 is delivered.
    bonus->Raise(1);
    EXPECT_EQ(got, 9);

    EXPECT_FALSE(world.Assets().LoadAsset("events/abstract.json", errors))
        << "an abstract channel is not made";
    EXPECT_FALSE(world.Assets().LoadAsset("events/typo.json", errors));
    // The list is shared by the loads above and was empty before these two, so each failed load
    // added one error.
    EXPECT_EQ(errors.size(), 2u);
}

}  // namespace
