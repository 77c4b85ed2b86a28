/*
 * Checks the timing of a bin that takes items off a player's stack while the player stands in it.
 * The fixture builds the can, its inner target point and an animated lid; the tests then fill a
 * stack, move its owner into the zone and step the world frame by frame. What they pin down is one
 * running timer: 0.3 s of standing throws an item, half of that opens the lid, and leaving closes
 * the lid but keeps the time gathered.
 */
#include "game/core/Callback.h"
#include "tests/game/production/ProductionFixture.h"

#include <string>
#include <vector>

using namespace production_test;

namespace {

// The bool "open" drives both transitions. The tests read this parameter and not the current
// state, so their results do not depend on how long a transition takes.
constexpr const char* kLidGraph = R"({
  "type": "AnimatorController",
  "parameters": [ { "name": "open", "type": "bool" } ],
  "states": [ { "name": "Closed" }, { "name": "Open" } ],
  "transitions": [
    { "from": "Closed", "to": "Open", "conditions": [ { "parameter": "open", "test": "true" } ] },
    { "from": "Open", "to": "Closed", "conditions": [ { "parameter": "open", "test": "false" } ] } ] })";

class TrashCan : public ProductionTest {
protected:
    // Everything is built under construction and finished by the last call, so trashPos and the
    // lid's graph are set by then. The lid is merely a child of the can: nothing here hands it to
    // the controller.
    TrashCan() {
        SceneObject& o = world.NewObjectUnderConstruction("Trash", nullptr);
        o.SetPosition(vec3(0.0f, 0.0f, -10.0f));
        Zone(o);
        can = &o.AddComponent<TrashCanController>();
        SceneObject& inside = world.NewObjectUnderConstruction("Inside", &o);
        inside.SetLocalPosition(vec3(0.0f, 0.5f, 0.0f));
        can->trashPos = &inside;
        SceneObject& lidObject = world.NewObjectUnderConstruction("Lid", &o);
        lid = &lidObject.AddComponent<engine::Animator>();
        std::vector<engine::LoadError> errors;
        lid->controller = engine::AnimatorController::FromJsonText(kLidGraph, "lid.json", errors);
        // An EXPECT, because gtest's ASSERT macros return from the function and cannot be used in
        // a constructor.
        EXPECT_TRUE(lid->controller) << engine::JoinErrors(errors);
        world.FinishConstruction(o);
    }

    // The last item loaded sits at the back of stackedMaterials and is the first to be thrown. A
    // failed ASSERT ends this helper only; the calling test runs on.
    void Load(PlayerStackController& stack, int n) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(stack.AddItem(
                Item(SecondSectionItems::s_level1, TagManager::CONVERTABLE, "Junk" + std::to_string(i)),
                0.01f));
    }

    TrashCanController* can = nullptr;
    engine::Animator* lid = nullptr;
};

} // namespace

TEST_F(TrashCan, ThrowsTheTopItemEvery03SecondsTheFirstNotAtOnce) {
    PlayerStackController& stack = Player();
    Frames(2);
    Load(stack, 6);
    int stacked = 0;
    // Listening starts after Load, so the six additions are not counted and the 6 expected below
    // come from the throws alone.
    Events::MaterialStackedEvent.Add(Callback<>(&stacked, 1, [&stacked] { ++stacked; }));
    const Ref<SceneObject> top = stack.stackedMaterials.back();
    Teleport(stack.Owner(), can->Owner().Position());
    std::vector<int> throws;
    bool openedBeforeFirst = false;
    // Six throws 18 frames apart take about 108 frames, so 150 leave some 0.7 s for the last item
    // to finish.
    for (int frame = 1; frame <= 150; ++frame) {
        const int before = stack.Count();
        world.Step(kFrame);
        if (stack.Count() != before) throws.push_back(frame);
        // Looked at only until the first throw, since an open lid after it would prove nothing
        // about the opening at half the wait.
        if (throws.empty() && lid->GetBool("open")) openedBeforeFirst = true;
        if (frame == 10) {
            EXPECT_EQ(stack.Count(), 6) << "nothing goes at once";
        }
    }
    ASSERT_EQ(throws.size(), 6u);
    for (std::size_t i = 1; i < throws.size(); ++i)
        EXPECT_EQ(throws[i] - throws[i - 1], 18) << "15 physics steps of 0.02 s between throws";
    EXPECT_NEAR(throws.back() / 60.0f, 1.8f, 0.06f) << "six items in about 1.8 s of standing";
    EXPECT_TRUE(openedBeforeFirst) << "the lid opens after half the wait";
    EXPECT_EQ(stacked, 6);
    EXPECT_FALSE(top) << "thrown items are destroyed 0.3 s later";
    EXPECT_TRUE(lid->GetBool("open")) << "the lid stays open while the player stays";
}

TEST_F(TrashCan, TimeGatheredOnOneVisitCountsTowardsTheNextThrow) {
    PlayerStackController& stack = Player();
    Frames(2);
    Load(stack, 2);
    const Ref<SceneObject> top = stack.stackedMaterials.back();
    const vec3 inside = can->trashPos->Position();
    Teleport(stack.Owner(), can->Owner().Position());
    Frames(12); // the enter step and nine stays: 0.18 s
    EXPECT_EQ(stack.Count(), 2);
    EXPECT_TRUE(lid->GetBool("open"));
    Leave(stack.Owner());
    EXPECT_FALSE(lid->GetBool("open")) << "leaving closes the lid";
    const float kept = can->_time;
    EXPECT_GT(kept, 0.15f);
    Seconds(2.0f);
    // Exact equality is meant: a float that nobody touches keeps its value to the bit.
    EXPECT_EQ(can->_time, kept) << "the timer is not reset on leaving";

    Teleport(stack.Owner(), can->Owner().Position());
    int frames = 0;
    // About 0.18 s of the 0.3 s is already gathered, so some 0.12 s or 7 frames remain, plus the
    // step of entering; a timer started afresh would need 18. The limit of 60 ends the loop if
    // nothing is thrown.
    while (stack.Count() == 2 && frames < 60) {
        world.Step(kFrame);
        ++frames;
    }
    EXPECT_LE(frames, 10) << "the second visit needs only the rest of the wait";
    EXPECT_EQ(stack.Count(), 1);
    // 15 frames are 0.25 s, the length of the jump and still short of the 0.3 s after which a
    // thrown item is destroyed, so top must be alive here.
    Frames(15);
    ASSERT_TRUE(top);
    EXPECT_LT(glm::distance(top->Position(), inside), 1e-5f) << "it jumped into the can in 0.25 s";
}

TEST_F(TrashCan, AnyoneLeavingClosesTheLidAndAnEmptyStackStopsTheClock) {
    PlayerStackController& stack = Player();
    AIStakeController& worker = Worker(1);
    Frames(2);
    Teleport(stack.Owner(), can->Owner().Position());
    // Longer than a whole 0.3 s wait, so a clock running on an empty stack would show.
    Seconds(0.5f);
    EXPECT_EQ(can->_time, 0.0f) << "an empty stack does not advance the timer";
    EXPECT_FALSE(lid->GetBool("open"));

    // The worker carries an item so that its count at the end can tell whether the bin took it.
    ASSERT_TRUE(worker.AddItem(Item(SecondSectionItems::s_level1), 0.01f));
    Enter(worker.Owner(), can->Owner());
    Load(stack, 3);
    int frames = 0;
    while (stack.Count() == 3 && frames < 60) {
        world.Step(kFrame);
        ++frames;
    }
    ASSERT_EQ(stack.Count(), 2);
    EXPECT_TRUE(lid->GetBool("open")) << "open between throws";
    Leave(worker.Owner());
    EXPECT_FALSE(lid->GetBool("open")) << "the worker leaving closes the lid on the player";
    EXPECT_EQ(worker.Count(), 1) << "workers do not use the bin";
    // Half a wait brings the timer to the opening point again but stops short of the next throw,
    // so the count is still 2.
    Seconds(0.15f);
    EXPECT_TRUE(lid->GetBool("open")) << "the next stay past half the wait opens it again";
    EXPECT_EQ(stack.Count(), 2);
}
