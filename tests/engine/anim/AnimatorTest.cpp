/*
 * Runs animators frame by frame through World::Step and compares what their behaviours and event
 * receivers recorded with exact expectations. The fixtures put an Animator beside a Journal or
 * Receiver on one object; Frame steps once and hands over the lines of that step, while Frames
 * steps many times. The first step enters the entry state and updates it; a later one takes at
 * most one transition, then updates. Parameters set in an update therefore count from the next
 * step. In the tests that use Make, it has to come before the first step, since it creates the
 * object and sets the fixture's pointers.
 */
#include "AnimTestSupport.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "support/CaseName.h"

using namespace engine;
using namespace anim_test;

namespace {

using Lines = std::vector<std::string>;

// ---------------------------------------------------------------- the worker's graph

// The worker's four states, loaded from a data file through the asset cache, driven by
// behaviours that read a stand-in of the worker's world from the animator's object.
struct WorkerGraphTest : ::testing::Test {
    // The world owns the object and its components. The pointers below only look into it and are
    // set by the constructor.
    World world;
    Journal* journal = nullptr;
    WorkerWorld* worker = nullptr;
    Animator* animator = nullptr;

    WorkerGraphTest() {
        RegisterTestTypes();
        world.Assets().SetDataRoot(std::string(FACTORY_SOURCE_DIR) + "/tests/data");
        std::vector<LoadError> errors;
        auto graph = world.Assets().Load<AnimatorController>("anim/worker.json", errors);
        // A fatal ASSERT cannot be used in a constructor, as it returns from the function with a
        // statement that constructors do not allow; EXPECT records the failure and goes on.
        EXPECT_TRUE(graph) << JoinErrors(errors);
        SceneObject& o = world.CreateObject("Worker");
        journal = &o.AddComponent<Journal>();
        worker = &o.AddComponent<WorkerWorld>();
        animator = &o.AddComponent<Animator>();
        animator->controller = graph;
    }

    // Take empties the journal, so each call returns the lines of its own step and the tests can
    // compare whole frames without clearing anything.
    Lines Frame() {
        world.Step(kFrame);
        return journal->Take();
    }
};

// One full round trip. Each leg takes two frames: in the first an update sees the changed world
// and sets a parameter, in the second the transition using it is taken. Carrying is the exception,
// as its very first update already sets goMachine, so it lasts a single frame.
TEST_F(WorkerGraphTest, StepsThroughItsStatesWithEnterUpdateExitInOrder) {
    EXPECT_EQ(animator->CurrentStateName(), "") << "the entry state is entered by the first evaluation";
    EXPECT_EQ(Frame(), (Lines{"Idle:enter", "Idle:update"}));
    EXPECT_EQ(Frame(), (Lines{"Idle:update"}));

    worker->materialWaiting = true;
    EXPECT_EQ(Frame(), (Lines{"Idle:update"}))
        << "the trigger set by this update is seen at the next evaluation";
    EXPECT_TRUE(animator->GetBool("goTruck"));
    EXPECT_EQ(Frame(), (Lines{"Idle:exit", "WalkToMaterial:enter", "WalkToMaterial:update"}));
    EXPECT_FALSE(animator->GetBool("goTruck")) << "consumed by the transition that used it";

    // Plays the part of the pick-up: WorkerToMaterial sees a carried count above 0 and sets
    // "loaded", which leads on to Carrying one frame later.
    worker->carried = 1;
    EXPECT_EQ(Frame(), (Lines{"WalkToMaterial:update"}));
    EXPECT_TRUE(animator->GetBool("loaded"));
    EXPECT_EQ(Frame(), (Lines{"WalkToMaterial:exit", "Carrying:enter", "Carrying:update"}));
    // WorkerCarrying adds 1 on enter, so this counts entries into Carrying: 0 + 1 = 1.
    EXPECT_EQ(animator->GetInteger("trips"), 1);
    EXPECT_EQ(Frame(), (Lines{"Carrying:exit", "WalkToMachine:enter", "WalkToMachine:update"}));
    EXPECT_EQ(Frame(), (Lines{"WalkToMachine:update"}));

    // WorkerToMachine's update now empties the hands and clears "loaded"; the next frame leaves
    // for Idle. Idle's update in that same frame finds material still waiting and sets goTruck
    // again.
    worker->atMachine = true;
    EXPECT_EQ(Frame(), (Lines{"WalkToMachine:update"}));
    EXPECT_EQ(worker->carried, 0);
    EXPECT_EQ(Frame(), (Lines{"WalkToMachine:exit", "Idle:enter", "Idle:update"}));
    // Material still waiting and empty hands: the next trip starts.
    EXPECT_EQ(Frame(), (Lines{"Idle:exit", "WalkToMaterial:enter", "WalkToMaterial:update"}));
    // Still 1: the second trip has begun, but Carrying has not been entered again.
    EXPECT_EQ(animator->GetInteger("trips"), 1);
}

// Covers both ways to pause an animator, through its object and through the component itself.
// Neither may run exit or enter, and parameters written or left pending during the pause must
// survive it.
TEST_F(WorkerGraphTest, InactiveOrDisabledAnimatorKeepsItsStateAndIsNotEvaluated) {
    // Three frames lead into WalkToMaterial: enter Idle, let Idle's update set goTruck, take the
    // transition.
    Frame();
    worker->materialWaiting = true;
    Frame();
    Frame();
    ASSERT_TRUE(animator->IsInState("WalkToMaterial"));
    const float t = animator->NormalizedTime();

    animator->Owner().SetActive(false);
    worker->carried = 1;
    // Set by hand, because the behaviour that would set it from the carried count does not run
    // while the object is inactive.
    animator->SetBool("loaded", true);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Frame(), Lines{});
    // Compared exactly: the clock must not have moved in the five frames, not even by a rounding
    // step.
    EXPECT_EQ(animator->NormalizedTime(), t);
    animator->Owner().SetActive(true);
    EXPECT_EQ(Frame(), (Lines{"WalkToMaterial:exit", "Carrying:enter", "Carrying:update"}))
        << "no re-entry on activation; what was set meanwhile applies at the next evaluation";

    animator->SetEnabled(false);
    EXPECT_EQ(Frame(), Lines{});
    animator->SetEnabled(true);
    // The update of Carrying in its one frame had already set goMachine. The trigger stayed
    // pending while the animator was disabled, so the first frame afterwards moves on at once.
    EXPECT_EQ(Frame(), (Lines{"Carrying:exit", "WalkToMachine:enter", "WalkToMachine:update"}));
}

// ---------------------------------------------------------------- triggers and transitions

constexpr const char* kTwoStates = R"({
  "parameters": [ { "name": "go", "type": "trigger" }, { "name": "back", "type": "trigger" },
                  { "name": "ready", "type": "bool" } ],
  "states": [ { "name": "A", "behaviours": ["AnimTestJournal"] },
              { "name": "B", "behaviours": ["AnimTestJournal"] },
              { "name": "C", "behaviours": ["AnimTestJournal"] } ],
  "transitions": [
    { "from": "A", "to": "B", "conditions": [ { "parameter": "go" } ] },
    { "from": "B", "to": "A", "conditions": [ { "parameter": "back" } ] },
    { "from": "A", "to": "C", "conditions": [ { "parameter": "back" }, { "parameter": "ready", "test": "true" } ] },
    { "from": "C", "to": "A", "conditions": [ { "parameter": "ready", "test": "false" } ] }
  ] })";

struct AnimatorGraphTest : ::testing::Test {
    World world;
    Journal* journal = nullptr;
    Animator* animator = nullptr;

    // Returns void because ASSERT_TRUE needs that. The Journal has to sit on the animator's own
    // object, since Note looks it up there and otherwise writes nothing.
    void Make(const std::string& graph) {
        SceneObject& o = world.CreateObject("Body");
        journal = &o.AddComponent<Journal>();
        animator = &o.AddComponent<Animator>();
        animator->controller = Graph(graph);
        ASSERT_TRUE(animator->controller);
    }
    Lines Frame() {
        world.Step(kFrame);
        return journal->Take();
    }
};

// Shows that a trigger has no time limit. In A, "back" also needs "ready", so it waits five
// frames. Then "go" leads to B, where "back" alone is enough, and the next frame returns to A
// using it up. With both triggers spent, A stays.
TEST_F(AnimatorGraphTest, TriggerWithoutMatchingTransitionStaysSetUntilOneUsesIt) {
    Make(kTwoStates);
    Frame();
    animator->SetTrigger("back"); // leads out of B (and, with "ready", out of A)
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Frame(), (Lines{"A:update"}));
    EXPECT_TRUE(animator->GetBool("back"));

    animator->SetTrigger("go");
    EXPECT_EQ(Frame(), (Lines{"A:exit", "B:enter", "B:update"}));
    EXPECT_FALSE(animator->GetBool("go"));
    EXPECT_TRUE(animator->GetBool("back")) << "only the trigger of the transition taken is consumed";
    EXPECT_EQ(Frame(), (Lines{"B:exit", "A:enter", "A:update"})) << "one transition per frame";
    EXPECT_FALSE(animator->GetBool("back"));
    EXPECT_EQ(Frame(), (Lines{"A:update"}));
}

// The two frames with only "back" set must not spend it: a trigger is consumed when its whole
// transition is taken, not when its own condition holds. Once "ready" joins, the same old trigger
// leads to C, and C stays because its way out needs "ready" to be false.
TEST_F(AnimatorGraphTest, TriggerOfATransitionWhoseOtherConditionFailsIsKept) {
    Make(kTwoStates);
    Frame();
    animator->SetTrigger("back");
    Frame();
    Frame();
    EXPECT_TRUE(animator->IsInState("A"));
    animator->SetBool("ready", true);
    EXPECT_EQ(Frame(), (Lines{"A:exit", "C:enter", "C:update"}));
    EXPECT_FALSE(animator->GetBool("back"));
    EXPECT_TRUE(animator->GetBool("ready")) << "a bool is not consumed";
}

TEST_F(AnimatorGraphTest, ResetTriggerWithdrawsAPendingTrigger) {
    Make(kTwoStates);
    Frame();
    animator->SetTrigger("go");
    animator->ResetTrigger("go");
    EXPECT_EQ(Frame(), (Lines{"A:update"}));
    EXPECT_FALSE(animator->GetBool("go"));
}

// "on" is true from the start and never consumed, so nothing but the limit of one transition per
// frame keeps the animator from running from A to C in one step.
TEST_F(AnimatorGraphTest, AtMostOneTransitionPerFrameAlongAChain) {
    Make(R"({
      "parameters": [ { "name": "on", "type": "bool", "default": true } ],
      "states": [ { "name": "A" }, { "name": "B" }, { "name": "C" } ],
      "transitions": [
        { "from": "A", "to": "B", "conditions": [ { "parameter": "on", "test": "true" } ] },
        { "from": "B", "to": "C", "conditions": [ { "parameter": "on", "test": "true" } ] } ] })");
    Frame();
    EXPECT_EQ(animator->CurrentStateName(), "A") << "entering the entry state is the first evaluation's step";
    Frame();
    EXPECT_EQ(animator->CurrentStateName(), "B");
    Frame();
    EXPECT_EQ(animator->CurrentStateName(), "C");
}

constexpr const char* kAnyState = R"({
  "parameters": [ { "name": "hit", "type": "trigger" }, { "name": "go", "type": "bool" },
                  { "name": "recover", "type": "trigger" } ],
  "states": [ { "name": "A", "behaviours": ["AnimTestJournal"] }, { "name": "B", "behaviours": ["AnimTestJournal"] },
              { "name": "Hurt", "behaviours": ["AnimTestJournal"] } ],
  "transitions": [
    { "from": "A", "to": "B", "conditions": [ { "parameter": "go", "test": "true" } ] },
    { "from": "any state", "to": "Hurt", "conditions": [ { "parameter": "hit" } ] SELF },
    { "from": "Hurt", "to": "A", "conditions": [ { "parameter": "recover" } ] } ] })";

// kAnyState is not valid JSON until the SELF mark is replaced. The five characters include the
// leading space, and the inserted key brings its own comma, so leaving it out gives no stray comma
// before the closing brace.
std::string AnyStateGraph(bool toSelf) {
    std::string text = kAnyState;
    text.replace(text.find(" SELF"), 5, toSelf ? ", \"canTransitionToSelf\": true" : "");
    return text;
}

// In A both ways out are open, "go" to B and "hit" to Hurt, and the one from "any state" wins. A
// second "hit" in Hurt neither re-enters nor waits: were it kept, the animator would fall back
// into Hurt right after recovering.
TEST_F(AnimatorGraphTest, AnyStateTransitionsComeFirstAndDoNotReenterUnlessAllowed) {
    Make(AnyStateGraph(false));
    Frame();
    animator->SetBool("go", true);
    animator->SetTrigger("hit");
    EXPECT_EQ(Frame(), (Lines{"A:exit", "Hurt:enter", "Hurt:update"})) << "any state is evaluated first";
    animator->SetTrigger("hit");
    EXPECT_EQ(Frame(), (Lines{"Hurt:update"}));
    EXPECT_FALSE(animator->GetBool("hit")) << "already where it leads: used up, not kept for later";
    // Otherwise the frame after the recovery would go from A to B and hide whether an old "hit" is
    // left.
    animator->SetBool("go", false);
    animator->SetTrigger("recover");
    EXPECT_EQ(Frame(), (Lines{"Hurt:exit", "A:enter", "A:update"}));
    EXPECT_EQ(Frame(), (Lines{"A:update"})) << "no stale trigger sends it back";
}

// Same graph and same second "hit" as above, but with the flag set the state is left and entered
// again within one frame, exit before enter.
TEST_F(AnimatorGraphTest, AnyStateTransitionMayReenterWhenAllowed) {
    Make(AnyStateGraph(true));
    Frame();
    animator->SetTrigger("hit");
    Frame();
    animator->SetTrigger("hit");
    EXPECT_EQ(Frame(), (Lines{"Hurt:exit", "Hurt:enter", "Hurt:update"}));
}

// The value is JSON text that goes unquoted into the graph, so it must be a number as JSON writes
// it. A case uses one of the two parameters; the field of the other is 0.
struct ComparisonCase {
    const char* parameter;
    const char* test;
    const char* value;
    float floatValue;
    int intValue;
    bool taken;
};

// Also supplies the test's name through PrintToStringParamName, so the output must differ between
// cases and hold only letters, digits and underscores. Two cases may differ in the parameter's
// value alone, such as greater than 2 at 3 and at 2, which is why that value ends the name.
void PrintTo(const ComparisonCase& c, std::ostream* os) {
    const bool isFloat = std::string(c.parameter) == "f";
    *os << testing_support::CaseName(c.parameter) << "_" << c.test << "_" << testing_support::CaseName(c.value) << "_At"
        << (isFloat ? testing_support::CaseName(c.floatValue) : std::to_string(c.intValue));
}

// WithParamInterface adds only the parameter. TestWithParam would bring a second Test base next to
// the one from AnimatorGraphTest.
class AnimatorComparisonTest : public AnimatorGraphTest,
                               public ::testing::WithParamInterface<ComparisonCase> {};

TEST_P(AnimatorComparisonTest, TransitionFollowsTheComparison) {
    const ComparisonCase& c = GetParam();
    Make(std::string(R"({ "parameters": [ { "name": "f", "type": "float" }, { "name": "n", "type": "int" } ],
      "states": [ { "name": "A" }, { "name": "B" } ],
      "transitions": [ { "from": "A", "to": "B", "conditions": [
        { "parameter": ")") +
         c.parameter + R"(", "test": ")" + c.test + R"(", "value": )" + c.value + " } ] } ] }");
    // The first evaluation only enters A; the comparison is decided in the one after the values
    // are set.
    Frame();
    animator->SetFloat("f", c.floatValue);
    animator->SetInteger("n", c.intValue);
    Frame();
    EXPECT_EQ(animator->IsInState("B"), c.taken);
}

// The boundary rows fix that greater and less are strict: 0.5 is neither greater nor less than
// 0.5. The float rows for equality use 0.25, which binary floats hold exactly, so no rounding can
// disturb the comparison.
INSTANTIATE_TEST_SUITE_P(Conditions, AnimatorComparisonTest,
                         ::testing::Values(ComparisonCase{"f", "greater", "0.5", 0.6f, 0, true},
                                           ComparisonCase{"f", "greater", "0.5", 0.5f, 0, false},
                                           ComparisonCase{"f", "less", "0.5", 0.4f, 0, true},
                                           ComparisonCase{"f", "less", "0.5", 0.5f, 0, false},
                                           ComparisonCase{"f", "equals", "0.25", 0.25f, 0, true},
                                           ComparisonCase{"f", "notEquals", "0.25", 0.25f, 0, false},
                                           ComparisonCase{"n", "greater", "2", 0.0f, 3, true},
                                           ComparisonCase{"n", "greater", "2", 0.0f, 2, false},
                                           ComparisonCase{"n", "less", "2", 0.0f, 1, true},
                                           ComparisonCase{"n", "equals", "3", 0.0f, 3, true},
                                           ComparisonCase{"n", "equals", "3", 0.0f, 4, false},
                                           ComparisonCase{"n", "notEquals", "3", 0.0f, 4, true}), testing::PrintToStringParamName());

// Within a frame transitions are checked before the clip's time advances. Thirty frames of 1/60 s
// fill the 0.5 s clip, so frame 30 ends at 1.0 while still in Pop, and only frame 31 sees the exit
// time as reached.
TEST_F(AnimatorGraphTest, ExitTimeOfAClipThatDoesNotLoopIsReachedAtItsEnd) {
    Make(R"({ "states": [ { "name": "Pop", "length": 0.5, "loop": false }, { "name": "Rest" } ],
      "transitions": [ { "from": "Pop", "to": "Rest", "exitTime": 1.0 } ] })");
    for (int i = 0; i < 30; ++i)
        Frame(); // 0.5 s: the clip has just reached its end
    EXPECT_TRUE(animator->IsInState("Pop"));
    EXPECT_GE(animator->NormalizedTime(), 1.0f);
    Frame();
    EXPECT_TRUE(animator->IsInState("Rest"));
    EXPECT_LT(animator->NormalizedTime(), 0.1f) << "a new state starts at time 0";
}

// Walk has no "loop" key and so loops. "go" is set at 42/60 = 0.7, after the 0.5 point, so the
// transition waits for 1.5, that is frame 90. The advance of that frame comes after its transition
// check, and frame 91 is the first to act on it.
TEST_F(AnimatorGraphTest, ExitTimeBelowOneOnALoopWaitsForThatPointOfTheNextLoop) {
    Make(R"({ "parameters": [ { "name": "go", "type": "bool" } ],
      "states": [ { "name": "Walk", "length": 1.0 }, { "name": "Stop" } ],
      "transitions": [ { "from": "Walk", "to": "Stop", "exitTime": 0.5,
                         "conditions": [ { "parameter": "go", "test": "true" } ] } ] })");
    for (int i = 0; i < 42; ++i)
        Frame(); // 0.7 of the first loop: its 0.5 point has passed
    animator->SetBool("go", true);
    for (int i = 42; i < 90; ++i)
        Frame(); // frame 90's advance passes 1.5
    EXPECT_TRUE(animator->IsInState("Walk"));
    Frame();
    EXPECT_TRUE(animator->IsInState("Stop"));
}

// ---------------------------------------------------------------- events

struct Receiver : Component {
    // Frame numbers rather than a count, so that a test can tell when an event fired; the other
    // methods only record their order in names.
    std::vector<std::uint64_t> pressFrames;
    std::vector<std::string> names;

    void PressFinished() { pressFrames.push_back(GetWorld().time.frameCount); }
    void A() { names.push_back("A"); }
    void B() { names.push_back("B"); }
    void C() { names.push_back("C"); }
    void WithArgument(int) { names.push_back("int"); }

    // An event's "method" string is matched against the names given here, so a method left out
    // could not be reached from a graph.
    static void Describe(Fields<Receiver>& f) {
        f.Method("PressFinished", &Receiver::PressFinished)
            .Method("A", &Receiver::A)
            .Method("B", &Receiver::B);
        // Registered although events cannot call it: its int parameter lets a test show that an
        // event skips a method that needs an argument.
        f.Method("C", &Receiver::C).Method("WithArgument", &Receiver::WithArgument);
    }
};

constexpr const char* kPress = R"({
  "parameters": [ { "name": "anim_speed", "type": "float", "default": 1.0 } ],
  "states": [ { "name": "Press", "length": LENGTH, "speedParameter": "anim_speed",
                "events": [ { "time": 1.0, "method": "PressFinished" } ] } ] })";

// The search is case-sensitive, so it finds the mark LENGTH and not the "length" key in front of
// it. to_string writes 0.5 as 0.500000, which JSON accepts as a number.
std::string PressGraph(float length) {
    std::string text = kPress;
    text.replace(text.find("LENGTH"), 6, std::to_string(length));
    return text;
}

struct AnimatorEventTest : ::testing::Test {
    World world;
    SceneObject* object = nullptr;
    Receiver* receiver = nullptr;
    Animator* animator = nullptr;

    void Make(const std::string& graph) {
        object = &world.CreateObject("Press");
        receiver = &object->AddComponent<Receiver>();
        animator = &object->AddComponent<Animator>();
        animator->controller = Graph(graph);
        ASSERT_TRUE(animator->controller);
    }
    // Steps without collecting anything; what the receiver recorded adds up over several calls.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
};

// A 1 s clip ends every 60 frames, so the event at 1.0 fires in frames 60 and 120. At double speed
// a loop takes 30 frames, giving 150 and 180. The change comes at a loop's end, so no partly
// played loop shifts the numbers.
TEST_F(AnimatorEventTest, EventAtOneOnALoopFiresOncePerLoopAndTwiceAsOftenAtDoubleSpeed) {
    Make(PressGraph(1.0f));
    Frames(120);
    EXPECT_EQ(receiver->pressFrames, (std::vector<std::uint64_t>{60, 120}));
    animator->SetFloat("anim_speed", 2.0f);
    Frames(60);
    EXPECT_EQ(receiver->pressFrames, (std::vector<std::uint64_t>{60, 120, 150, 180}));
}

struct SpeedCase {
    float animatorSpeed;
    float parameter;
    float length;
    // The whole loops completed, as the event sits at the end of the clip. With both speeds at 1
    // and a length of 1 the total is 190/60 = 3.17, so 3 fires; at double speed it is 6.33, so 6.
    int fires; // in 190 frames (3.17 s)
};

// Becomes the test's name, so the three inputs together must be different for each case; the
// expected count is left out.
void PrintTo(const SpeedCase& c, std::ostream* os) {
    *os << "Speed" << testing_support::CaseName(c.animatorSpeed) << "_Parameter" << testing_support::CaseName(c.parameter)
        << "_Length" << testing_support::CaseName(c.length);
}

class AnimatorSpeedTest : public AnimatorEventTest, public ::testing::WithParamInterface<SpeedCase> {};

// Both speeds multiply. Normalized time runs on past 1, counting whole loops before the decimal
// point, so it can be compared with the formula directly. The tolerance absorbs the rounding of
// 190 small additions.
TEST_P(AnimatorSpeedTest, ClipTimeIsFrameTimeTimesSpeedsOverLength) {
    const SpeedCase& c = GetParam();
    Make(PressGraph(c.length));
    animator->speed = c.animatorSpeed;
    animator->SetFloat("anim_speed", c.parameter);
    Frames(190);
    EXPECT_EQ(static_cast<int>(receiver->pressFrames.size()), c.fires);
    // A negative speed holds the clip rather than playing it backwards.
    const float expected = std::max(0.0f, 190.0f / 60.0f * c.animatorSpeed * c.parameter / c.length);
    EXPECT_NEAR(animator->NormalizedTime(), expected, 1e-4f);
}

// Animator speed 2, parameter 2 and length 0.5 are three ways to the same 6 fires. The playing
// cases end at 3.17, 6.33 or 1.58 loops, far from a whole number, so rounding cannot add or lose a
// fire. Zero and negative speed hold the clip at 0.
INSTANTIATE_TEST_SUITE_P(Speeds, AnimatorSpeedTest,
                         ::testing::Values(SpeedCase{1.0f, 1.0f, 1.0f, 3}, SpeedCase{2.0f, 1.0f, 1.0f, 6},
                                           SpeedCase{1.0f, 2.0f, 1.0f, 6}, SpeedCase{1.0f, 1.0f, 0.5f, 6},
                                           SpeedCase{0.5f, 1.0f, 1.0f, 1}, SpeedCase{1.0f, 0.0f, 1.0f, 0},
                                           SpeedCase{1.0f, -1.0f, 1.0f, 0}), testing::PrintToStringParamName());

// The file lists B before A, yet time decides. One step of 2.5 s passes 0.25, 0.75, 1.25, 1.75 and
// 2.25, which gives A, B, A, B, A; the next B, at 2.75, is not reached.
TEST_F(AnimatorEventTest, EventsFireInTimeOrderInEveryLoopALongFramePasses) {
    Make(R"({ "states": [ { "name": "S", "length": 1.0,
      "events": [ { "time": 0.75, "method": "B" }, { "time": 0.25, "method": "A" } ] } ] })");
    world.Step(2.5f);
    EXPECT_EQ(receiver->names, (Lines{"A", "B", "A", "B", "A"}));
}

// Frames 1, 30 and 60 bring the clip to about 0.02, 0.5 and 1.0, and one event falls due at each.
// The time keeps growing after the end, to about 3.0 after 180 frames, but growing past 1 must not
// be taken for new loops that fire the events again.
TEST_F(AnimatorEventTest, ClipThatDoesNotLoopFiresEachEventOnceIncludingTimeZero) {
    Make(R"({ "states": [ { "name": "S", "length": 1.0, "loop": false,
      "events": [ { "time": 0.0, "method": "A" }, { "time": 0.5, "method": "B" }, { "time": 1.0, "method": "C" } ] } ] })");
    Frames(1);
    EXPECT_EQ(receiver->names, (Lines{"A"})) << "time 0 fires as the clip leaves its start";
    Frames(29);
    EXPECT_EQ(receiver->names, (Lines{"A", "B"}));
    Frames(30);
    EXPECT_EQ(receiver->names, (Lines{"A", "B", "C"}));
    Frames(120);
    EXPECT_EQ(receiver->names, (Lines{"A", "B", "C"}));
    EXPECT_GT(animator->NormalizedTime(), 2.9f);
}

// Three events fall due together at frame 30, and the two that find no method to call must not
// stop the third. Delivery goes to components on the animator's own object, both enabled receivers
// included, and does not reach down to children.
TEST_F(AnimatorEventTest, EventReachesEveryEnabledReceiverOfTheObjectOnly) {
    Make(R"({ "states": [ { "name": "S", "length": 1.0, "events": [
      { "time": 0.5, "method": "Nobody" }, { "time": 0.5, "method": "WithArgument" }, { "time": 0.5, "method": "A" } ] } ] })");
    Receiver& second = object->AddComponent<Receiver>();
    Receiver& disabled = object->AddComponent<Receiver>();
    disabled.SetEnabled(false);
    SceneObject& child = world.CreateObject("Child", object);
    Receiver& onChild = child.AddComponent<Receiver>();
    Frames(30);
    EXPECT_EQ(receiver->names, (Lines{"A"})) << "no receiver of Nobody; WithArgument needs an argument";
    EXPECT_EQ(second.names, (Lines{"A"}));
    EXPECT_TRUE(disabled.names.empty());
    EXPECT_TRUE(onChild.names.empty());
}

// ---------------------------------------------------------------- animators and their data

TEST(Animator, EachAnimatorHasItsOwnBehaviourInstances) {
    World world;
    // Both states carry the same class, so each animator holds two instances. The counts checked
    // below are those of the state that runs, S; the instance of T would still be at 0.
    auto graph = Graph(R"({ "states": [ { "name": "S", "behaviours": ["AnimTestCounting"] },
                                        { "name": "T", "behaviours": ["AnimTestCounting"] } ] })");
    Animator& a = world.CreateObject("A").AddComponent<Animator>();
    Animator& b = world.CreateObject("B").AddComponent<Animator>();
    a.controller = graph;
    b.controller = graph;
    world.Step(kFrame);
    // From here only a is updated: after three steps it has 3 updates and b keeps the 1 from the
    // first step. A shared instance would have collected all 4.
    b.SetEnabled(false);
    world.Step(kFrame);
    world.Step(kFrame);
    ASSERT_NE(a.GetBehaviour<CountingBehaviour>(), nullptr);
    ASSERT_NE(b.GetBehaviour<CountingBehaviour>(), nullptr);
    EXPECT_NE(a.GetBehaviour<CountingBehaviour>(), b.GetBehaviour<CountingBehaviour>());
    EXPECT_EQ(a.GetBehaviour<CountingBehaviour>()->updates, 3);
    EXPECT_EQ(b.GetBehaviour<CountingBehaviour>()->updates, 1);
}

// The names are deliberately out of alphabetical order, so creation order cannot be confused with
// sorting. The shared list also shows that one animator finishes its enter and update before the
// next one starts.
TEST(Animator, AnimatorsRunInCreationOrderAndLeaveWhenDestroyed) {
    World world;
    auto graph = Graph(R"({ "states": [ { "name": "S", "behaviours": ["AnimTestJournal"] } ] })");
    Lines shared;
    SceneObject* objects[3];
    const char* names[] = {"Zed", "Amy", "Max"};
    for (int i = 0; i < 3; ++i) {
        objects[i] = &world.CreateObject(names[i]);
        objects[i]->AddComponent<Journal>().shared = &shared;
        objects[i]->AddComponent<Animator>().controller = graph;
    }
    EXPECT_EQ(world.Animation().AnimatorCount(), 3u);
    world.Step(kFrame);
    EXPECT_EQ(shared, (Lines{"Zed/S:enter", "Zed/S:update", "Amy/S:enter", "Amy/S:update", "Max/S:enter",
                             "Max/S:update"}));
    world.Destroy(*objects[1]);
    // Cleared after Destroy, so that the comparison covers just what the following step runs.
    shared.clear();
    world.Step(kFrame);
    EXPECT_EQ(shared, (Lines{"Zed/S:update", "Max/S:update"}))
        << "nothing of a destroyed object runs after the call of Destroy";
    EXPECT_EQ(world.Animation().AnimatorCount(), 2u);
    shared.clear();
    world.Step(kFrame);
    EXPECT_EQ(shared, (Lines{"Zed/S:update", "Max/S:update"}));
}

// Relies on HoldsQueueSpot adding 1 to the desk's count on enter and taking 1 off on exit. A count
// of 0 at the end means exit ran, 1 means the state is still held, and 2 after reactivation would
// mean that enter ran a second time.
TEST(Animator, DestructionMidStateGivesBackWhatTheStateHoldsAndDeactivationKeepsIt) {
    // A customer holding a queue spot: the state's exit gives it back, however the animator goes.
    enum class Goes { ObjectDestroyed, AnimatorDestroyed, ParentDestroyed, Deactivated, Reactivated };
    const struct {
        const char* name;
        Goes goes;
        int takenAfter;
    } cases[] = {
        {"its object destroyed", Goes::ObjectDestroyed, 0},
        {"the animator alone destroyed", Goes::AnimatorDestroyed, 0},
        {"its parent destroyed", Goes::ParentDestroyed, 0},
        {"deactivated: still in the state, still holding", Goes::Deactivated, 1},
        {"deactivated and back: no second claim", Goes::Reactivated, 1},
    };
    auto graph = Graph(R"({ "states": [ { "name": "Queue", "behaviours": ["AnimTestHoldsQueueSpot"] } ] })");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        // The desk has an object of its own, outside the customer's hierarchy, so it survives each
        // kind of destruction and can still be read at the end.
        QueueDesk& desk = world.CreateObject("Desk").AddComponent<QueueDesk>();
        SceneObject& root = world.CreateObject("Customer");
        SceneObject& body = world.CreateObject("Body", &root);
        Animator& a = body.AddComponent<Animator>();
        a.controller = graph;
        world.Step(kFrame);
        ASSERT_EQ(desk.taken, 1);
        switch (c.goes) {
        case Goes::ObjectDestroyed: world.Destroy(body); break;
        case Goes::AnimatorDestroyed: world.Destroy(a); break;
        case Goes::ParentDestroyed: world.Destroy(root); break;
        case Goes::Deactivated: body.SetActive(false); break;
        case Goes::Reactivated:
            body.SetActive(false);
            // A whole step passes while the body is inactive, so the animator really sits out a
            // frame before it comes back.
            world.Step(kFrame);
            body.SetActive(true);
            break;
        }
        // Gives a reactivated animator the chance to enter its state again, which would show in
        // the count.
        world.Step(kFrame);
        world.Step(kFrame);
        EXPECT_EQ(desk.taken, c.takenAfter);
    }
}

// Parameters have to work between assigning a controller and the first step, when no state exists
// yet and its name is empty.
TEST(Animator, ReadsDefaultsBeforeItsFirstEvaluation) {
    World world;
    Animator& a = world.CreateObject("Press").AddComponent<Animator>();
    // Created before it had a graph, as when a sibling component reads it on create.
    a.controller = Graph(R"({ "parameters": [ { "name": "anim_speed", "type": "float", "default": 1.25 },
      { "name": "isWalking", "type": "bool", "default": true }, { "name": "level", "type": "int", "default": 3 } ],
      "states": [ { "name": "Idle" } ] })");
    EXPECT_FLOAT_EQ(a.GetFloat("anim_speed"), 1.25f);
    EXPECT_TRUE(a.GetBool("isWalking"));
    EXPECT_EQ(a.GetInteger("level"), 3);
    // Written over the default before the first evaluation. If that evaluation loaded the defaults
    // again, the last check would read 1.25 instead of 2.
    a.SetFloat("anim_speed", 2.0f);
    EXPECT_FLOAT_EQ(a.GetFloat("anim_speed"), 2.0f);
    EXPECT_EQ(a.CurrentStateName(), "");
    world.Step(kFrame);
    EXPECT_EQ(a.CurrentStateName(), "Idle");
    EXPECT_FLOAT_EQ(a.GetFloat("anim_speed"), 2.0f) << "the first evaluation keeps what was set";
}

// Two sets and one get of "nope" give a single warning; the float write to the trigger "go" gives
// the second, so the total is 2 in that order. The writes have no effect otherwise: had "go" been
// set, the second step would have moved to B.
TEST(Animator, UnknownOrMismatchedParameterIsIgnoredWithOneWarningPerName) {
    World world;
    Lines warnings;
    world.log.sink = [&](const std::string& line) { warnings.push_back(line); };
    Animator& a = world.CreateObject("Body").AddComponent<Animator>();
    a.controller = Graph(R"({ "parameters": [ { "name": "go", "type": "trigger" } ],
      "states": [ { "name": "A" }, { "name": "B" } ],
      "transitions": [ { "from": "A", "to": "B", "conditions": [ { "parameter": "go" } ] } ] })");
    a.SetBool("nope", true);
    a.SetBool("nope", true);
    EXPECT_FALSE(a.GetBool("nope"));
    a.SetFloat("go", 1.0f);
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_TRUE(a.IsInState("A")) << "a float write does not set a trigger";
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("\"nope\""), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[1].find("float parameter \"go\""), std::string::npos) << warnings[1];
}

// The template gets its Journal and Animator before it is instantiated, so each copy has its own
// pair. The controller pointer is the same in all of them, while the current state and triggers
// are separate: "go" on the first copy moves it to B and leaves the second in A.
TEST(Animator, CopiesShareTheGraphAndRunApart) {
    World world;
    SceneObject& tmpl = world.CreateTemplate("Customer");
    tmpl.AddComponent<Journal>();
    Animator& source = tmpl.AddComponent<Animator>();
    source.controller = Graph(kTwoStates);
    source.speed = 2.0f;
    SceneObject& first = world.Instantiate(tmpl);
    SceneObject& second = world.Instantiate(tmpl);
    Animator* a = first.GetComponent<Animator>();
    Animator* b = second.GetComponent<Animator>();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->controller, source.controller);
    EXPECT_EQ(a->speed, 2.0f);
    EXPECT_EQ(world.Animation().AnimatorCount(), 2u) << "the template's animator is data, never run";
    world.Step(kFrame);
    a->SetTrigger("go");
    world.Step(kFrame);
    EXPECT_TRUE(a->IsInState("B"));
    EXPECT_TRUE(b->IsInState("A"));
    // One enter and two updates: the lines of the first copy, which left A in the second step, do
    // not appear here.
    EXPECT_EQ(second.GetComponent<Journal>()->lines, (Lines{"A:enter", "A:update", "A:update"}));
}

// Looks the methods up by name and calls them through type information, as a call list in scene
// data would, rather than through C++ calls.
TEST(Animator, SceneCallListsCanSetAndResetATrigger) {
    World world;
    Animator& a = world.CreateObject("Worker").AddComponent<Animator>();
    a.controller = Graph(kTwoStates);
    const MethodInfo* set = TypeOf<Animator>().FindMethod("SetTrigger");
    const MethodInfo* reset = TypeOf<Animator>().FindMethod("ResetTrigger");
    ASSERT_TRUE(set && reset);
    EXPECT_EQ(set->argKind, CallArg::Kind::String);
    CallArg go;
    // The kind has to match the method's argKind, checked as String above; s carries the trigger's
    // name.
    go.kind = CallArg::Kind::String;
    go.s = "go";
    set->invoke(a, go);
    // No step in between: the trigger reads as set until a transition uses it or it is reset.
    EXPECT_TRUE(a.GetBool("go"));
    reset->invoke(a, go);
    EXPECT_FALSE(a.GetBool("go"));
}

// The old graph is left in B, a state the new one does not have, so the animator may not carry its
// current state over and starts with the new entry state instead.
TEST(Animator, NewGraphRestartsTheAnimatorAtItsEntry) {
    World world;
    SceneObject& o = world.CreateObject("Body");
    Journal& journal = o.AddComponent<Journal>();
    Animator& a = o.AddComponent<Animator>();
    a.controller = Graph(kTwoStates);
    world.Step(kFrame);
    a.SetTrigger("go");
    world.Step(kFrame);
    ASSERT_TRUE(a.IsInState("B"));
    a.controller = Graph(R"({ "parameters": [ { "name": "go", "type": "trigger" } ],
                              "states": [ { "name": "Other", "behaviours": ["AnimTestJournal"] } ] })");
    // Cleared after the new graph is assigned, so the lines come from the next step alone. That
    // step enters and updates Other and writes nothing for B.
    journal.lines.clear();
    world.Step(kFrame);
    EXPECT_EQ(journal.lines, (Lines{"Other:enter", "Other:update"}));
    EXPECT_FALSE(a.GetBool("go"));
}

} // namespace
