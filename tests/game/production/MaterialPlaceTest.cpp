/*
 * Lets a player and a worker collect items from a material place and checks who gets which item,
 * and when. The place keeps its items in a vector and hands out the last one first. A player's
 * enter starts a loop that takes an item at once and then one per pause, until the pile is empty,
 * the stack is full or the player leaves. A worker is served on physics steps while it stands in
 * the zone and has room, so it also gets items that arrive later.
 */
#include "game/core/Callback.h"
#include "game/core/VoidEvent.h"
#include "tests/game/production/ProductionFixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace production_test;

namespace {

struct Counter {
    int n = 0;
};

class MaterialPickup : public ProductionTest {
protected:
    MaterialPickup() { Hub(); }

    // The last item made lies on top, so a pile of five is handed out from Raw4 down to Raw0. The
    // prefix keeps a refill apart from the first pile by name.
    std::vector<Ref<SceneObject>> Pile(int n, const std::string& prefix = "Raw") {
        std::vector<Ref<SceneObject>> pile;
        for (int i = 0; i < n; ++i)
            pile.push_back(ItemRef(SecondSectionItems::s_level1, prefix + std::to_string(i)));
        return pile;
    }
    static std::vector<std::string> Names(const std::vector<Ref<SceneObject>>& items) {
        std::vector<std::string> names;
        for (const auto& i : items)
            names.push_back(i ? i->name : "<dead>");
        return names;
    }
    // Steps single frames until `done` holds; answers how many it took (-1: not within `limit`).
    int FramesUntil(const std::function<bool()>& done, int limit = 600) {
        // A step comes before each check, so a condition that already holds gives 1, not 0. The
        // result can be read as the number of frames since the previous call returned.
        for (int i = 1; i <= limit; ++i) {
            world.Step(kFrame);
            if (done()) return i;
        }
        return -1;
    }
};

} // namespace

TEST_F(MaterialPickup, HandsTheTopItemOverAtOnceThenOneEveryTimeToStack) {
    PlayerStackController& stack = Player();
    Place p = MaterialPlace(vec3(0.0f), 0, 0.25f, Pile(5));
    auto tut = std::make_shared<EventScripts::GameAssets::GameEvents::VoidEvent>();
    p.place->_tutEvent = tut;
    Counter stacked;
    Counter tutorial;
    Events::MaterialStackedEvent.Add(Callback<>(&stacked, 1, [&stacked] { ++stacked.n; }));
    tut->AddListener(Callback<>(&tutorial, 1, [&tutorial] { ++tutorial.n; }));
    Frames(2);
    const vec3 dropStart = p.drop->LocalPosition();

    Teleport(stack.Owner(), p.place->Owner().Position());
    ASSERT_GT(FramesUntil([&] { return stack.Count() == 1; }, 3), 0) << "the first item comes with the enter";
    EXPECT_EQ(Names(stack.stackedMaterials), (std::vector<std::string>{"Raw4"}));
    EXPECT_EQ(stack.stackedMaterials[0]->Parent(), stack.stackTransform[0].Get())
        << "normal mode: back slots";
    EXPECT_EQ(stacked.n, 1);
    EXPECT_EQ(tutorial.n, 0) << "the tutorial hears of an item only after its pause";
    // Cells count from 0 with four to a layer, so cell 4 lies straight above the first one and
    // differs from it by 0.5 in height.
    EXPECT_EQ(p.drop->LocalPosition(), dropStart + vec3(0.0f, 0.5f, 0.0f))
        << "the drop point goes back on cell 4 of the four left: one layer up";

    // 0.25 s is 15 frames at 60 a second. FramesUntil stops on the frame an item arrives, so each
    // call measures exactly one pause.
    for (int next = 2; next <= 5; ++next) {
        EXPECT_EQ(FramesUntil([&] { return stack.Count() == next; }), 15)
            << "item " << next << " after 0.25 s";
    }
    EXPECT_EQ(Names(stack.stackedMaterials),
              (std::vector<std::string>{"Raw4", "Raw3", "Raw2", "Raw1", "Raw0"}));
    EXPECT_EQ(stacked.n, 5);
    // Four pauses have ended between the five items; the fifth item's pause is still running.
    EXPECT_EQ(tutorial.n, 4);
    EXPECT_EQ(p.drop->LocalPosition(), dropStart) << "an empty pile puts the drop point on its first cell";
    Seconds(0.5f);
    EXPECT_EQ(tutorial.n, 5) << "the last pause ends with its event before the loop finds the pile empty";

    // The item jumps into its slot over 0.2 s and its rotation settles over 0.3 s.
    Seconds(0.5f);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(stack.stackedMaterials[static_cast<std::size_t>(i)]->LocalPosition(), vec3(0.0f));
        EXPECT_EQ(stack.stackedMaterials[static_cast<std::size_t>(i)]->Parent(),
                  stack.stackTransform[static_cast<std::size_t>(i)].Get());
    }
}

TEST_F(MaterialPickup, AnEmptyPileEndsThePlayersLoopForGoodWhileAWorkerStillPicksRefills) {
    PlayerStackController& stack = Player();
    AIStakeController& worker = Worker(2);
    Place p = MaterialPlace(vec3(0.0f), 0, 0.1f, Pile(1));
    Frames(2);
    Enter(stack.Owner(), p.place->Owner());
    ASSERT_EQ(stack.Count(), 1);
    Seconds(0.5f);
    // The zone still counts the player as inside though the loop is over; the flag alone does not
    // restart it.
    EXPECT_TRUE(p.place->isInTrigger);

    Enter(worker.Owner(), p.place->Owner());
    EXPECT_TRUE(p.place->isInTriggerAI);
    EXPECT_EQ(worker.Count(), 0) << "nothing to pick yet";

    // A refill, as the truck makes it.
    for (auto& item : Pile(3, "Refill"))
        p.place->singleMaterial.push_back(item);
    NextStep();
    EXPECT_GE(worker.Count(), 1) << "a worker picks a refill at the next physics step";
    NextStep();
    EXPECT_EQ(worker.Count(), 2) << "one item per physics step until the worker's stack is full";
    Seconds(2.0f);
    EXPECT_EQ(stack.Count(), 1) << "the player still standing there gets nothing more";
    // Three refills less the worker's two leave one. It lay there for 2 s, twenty times the pause
    // of 0.1 s, without going to the player.
    ASSERT_EQ(p.place->singleMaterial.size(), 1u);

    Leave(stack.Owner());
    Enter(stack.Owner(), p.place->Owner());
    EXPECT_EQ(stack.Count(), 2) << "a new enter starts a new loop";
    EXPECT_TRUE(p.place->singleMaterial.empty());
}

TEST_F(MaterialPickup, AFullStackEndsTheLoopAtOnceAndTakesNothingMore) {
    PlayerStackController& stack = Player();
    Place p = MaterialPlace(vec3(0.0f), 0, 0.1f, Pile(5));
    Frames(2);
    ASSERT_EQ(stack.maxStackCount, 6) << "the base capacity without upgrades";
    stack.maxStackCount = 2;
    Enter(stack.Owner(), p.place->Owner());
    Seconds(1.0f);
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_EQ(p.place->singleMaterial.size(), 3u);

    stack.maxStackCount = 6; // room again, but the loop has ended
    Seconds(1.0f);
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_EQ(p.place->singleMaterial.size(), 3u);
}

TEST_F(MaterialPickup, TheTopItemWhateverItsKindGoesToTheSlotsOfTheActiveMode) {
    struct Case {
        bool palet;
        const char* slot;
    };
    for (const Case& c : {Case{false, "Back0"}, Case{true, "Palet0"}}) {
        SCOPED_TRACE(c.slot);
        if (c.palet)
            world.Store().SetInt("PaletSistemi", 1);
        else
            world.Store().DeleteKey("PaletSistemi");
        PlayerStackController& stack = Player();
        std::vector<Ref<SceneObject>> pile = Pile(2);
        // An item of another kind goes on top of two raw ones. If the place chose by kind, one of
        // those could come first.
        pile.emplace_back(&Item(SecondSectionItems::s_level0, TagManager::NON_CONVERTABLE, "Part"));
        Place p = MaterialPlace(vec3(0.0f), 0, 0.1f, pile);
        Frames(2);
        Enter(stack.Owner(), p.place->Owner());
        ASSERT_EQ(stack.Count(), 1);
        EXPECT_EQ(stack.stackedMaterials[0]->name, "Part") << "the last added, whatever its kind";
        EXPECT_EQ(stack.stackedMaterials[0]->Parent()->name, c.slot);
        world.Destroy(stack.Owner());
        world.Destroy(p.place->Owner());
        Frames(1);
    }
}

TEST_F(MaterialPickup, CarriersComeAndGoWithoutStoppingEachOther) {
    PlayerStackController& stack = Player();
    // With room for one item the worker takes a single one of the eight, which leaves enough for
    // the player's loop to go on with.
    AIStakeController& worker = Worker(1);
    Place p = MaterialPlace(vec3(0.0f), 0, 0.1f, Pile(8));
    Frames(2);
    Enter(stack.Owner(), p.place->Owner());
    Enter(worker.Owner(), p.place->Owner());
    EXPECT_EQ(worker.Count(), 1);
    Leave(worker.Owner());
    EXPECT_FALSE(p.place->isInTriggerAI);
    EXPECT_TRUE(p.place->isInTrigger);
    const int before = stack.Count();
    Seconds(0.3f);
    EXPECT_GT(stack.Count(), before) << "a worker leaving does not stop the player's loop";

    // Emptying the list gives the worker room again, so a missing item at the next enter could not
    // be put down to a full stack.
    worker.stackedMaterials.clear();
    Leave(stack.Owner());
    // Read after Leave, since the loop may still hand over an item while the player is on the way
    // out.
    const int kept = stack.Count();
    Enter(worker.Owner(), p.place->Owner());
    EXPECT_EQ(worker.Count(), 1) << "the player leaving does not affect workers";
    Seconds(0.5f);
    EXPECT_EQ(stack.Count(), kept);
}

TEST_F(MaterialPickup, APlaceWithoutItsTruckHandsOutNothingAndLosesNothing) {
    PlayerStackController& stack = Player();
    SceneObject& o = world.NewObjectUnderConstruction("BarePlace", nullptr);
    Zone(o);
    auto& place = o.AddComponent<MaterialPlaceController>();
    place.singleMaterial = Pile(2);
    world.FinishConstruction(o);
    Frames(2);
    Enter(stack.Owner(), o);
    Seconds(0.5f);
    EXPECT_EQ(stack.Count(), 0);
    EXPECT_EQ(Names(place.singleMaterial), (std::vector<std::string>{"Raw0", "Raw1"}));
}

// Each enter starts one more loop without stopping the one still waiting out its pause, so a
// player who steps out and back within 0.1 s is served by two loops, each at its own pace.
TEST_F(MaterialPickup, LeavingAndComingBackWithinATenthOfASecondRunsTwoLoops) {
    PlayerStackController& stack = Player();
    // The pause of 0.5 s is far longer than the step out and back, so the first loop is still
    // waiting when the second starts.
    Place p = MaterialPlace(vec3(0.0f), 0, 0.5f, Pile(10));
    Frames(2);
    Enter(stack.Owner(), p.place->Owner());
    ASSERT_EQ(stack.Count(), 1);
    Leave(stack.Owner());
    Enter(stack.Owner(), p.place->Owner()); // 4 frames, a fifteenth of a second, after the first enter
    ASSERT_EQ(stack.Count(), 2) << "the new loop's first item";
    Seconds(0.55f);
    // One pause of 0.5 s with 0.05 s to spare: each loop adds one item, 2 + 2 = 4, and another 0.5
    // s makes 6.
    EXPECT_EQ(stack.Count(), 4) << "both loops took their next item after their own pause";
    Seconds(0.5f);
    EXPECT_EQ(stack.Count(), 6);
    Leave(stack.Owner());
    Seconds(1.0f);
    EXPECT_EQ(stack.Count(), 6) << "leaving ends both at their next step";
    EXPECT_EQ(p.place->singleMaterial.size(), 4u);
}
