/*
 * Checks how animator graphs written as JSON become AnimatorController objects, and what is
 * reported when the text is wrong. Valid graphs are read back through indices, comparing what
 * FindState and FindParameter return with the numbers stored in states and transitions. The error
 * cases share one valid graph: Broken swaps one piece of its text, and the parameterized test
 * expects a single error at a given JSON path. The last fixture writes files to a temporary
 * directory and goes through the asset cache and a scene. Behaviour classes are looked up by name
 * while a graph loads, so RegisterTestTypes has to run first.
 */
#include "AnimTestSupport.h"
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/SceneFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "support/CaseName.h"

using namespace engine;
using namespace anim_test;
using testing_support::TempDir;

namespace {

// The literal numbers below follow the order of entries in tests/data/anim/worker.json, so
// inserting a state, transition or behaviour there can shift them even if the worker still moves
// the same way.
TEST(AnimatorController, WorkerFileLoadsIntoAnIndexedGraph) {
    RegisterTestTypes();
    World world;
    world.Assets().SetDataRoot(std::string(FACTORY_SOURCE_DIR) + "/tests/data");
    std::vector<LoadError> errors;
    auto g = world.Assets().Load<AnimatorController>("anim/worker.json", errors);
    ASSERT_TRUE(g) << JoinErrors(errors);
    // The graph keeps the path as it was passed to Load, relative to the data root, not the full
    // path on disk.
    EXPECT_EQ(g->path, "anim/worker.json");

    ASSERT_EQ(g->parameters.size(), 5u);
    EXPECT_EQ(g->parameters[0].type, AnimatorParameterType::Trigger);
    EXPECT_FLOAT_EQ(g->parameters[g->FindParameter("walkSpeed")].defaultFloat, 1.5f);
    ASSERT_EQ(g->states.size(), 4u);
    EXPECT_EQ(g->entryState, g->FindState("Idle"));
    // States refer to parameters, and transitions to states, by index into the graph's vectors.
    // Comparing with the result of a lookup by name keeps those positions out of the test.
    const AnimatorState& walk = g->states[g->FindState("WalkToMaterial")];
    EXPECT_EQ(walk.speedParameter, g->FindParameter("walkSpeed"));
    EXPECT_FLOAT_EQ(walk.length, 0.8f);
    EXPECT_FALSE(g->states[g->FindState("Carrying")].loop);
    // Behaviours are numbered through the whole graph, not per state: Idle's two take 0 and 1, so
    // this state starts at 2. The total of 8 leaves six for the three states other than Idle.
    EXPECT_EQ(walk.firstBehaviour, 2) << "after Idle's two";
    EXPECT_EQ(g->behaviourCount, 8);
    ASSERT_EQ(walk.transitions.size(), 1u);
    // A state's list holds indices into the graph's single transition vector, hence the double
    // lookup.
    EXPECT_EQ(g->transitions[walk.transitions[0]].to, g->FindState("Carrying"));
    EXPECT_TRUE(g->anyStateTransitions.empty());
    EXPECT_EQ(g->transitions[2].conditions[0].test, AnimatorConditionTest::Set)
        << "a trigger's test defaults to set";
}

// The sort has to be stable. The file gives Late at 0.9, Early at 0.1 and AlsoLate at 0.9; the
// loaded order is Early, Late, AlsoLate. The transition from "any state" appears as index 0 in the
// graph's own list and is not repeated in the list of S, so code that walks only a state's
// transitions would miss it.
TEST(AnimatorController, EventsAreSortedByTimeAndAnyStateTransitionsListed) {
    auto g = Graph(R"({ "parameters": [ { "name": "hit", "type": "trigger" } ],
      "states": [ { "name": "S", "events": [ { "time": 0.9, "method": "Late" }, { "time": 0.1, "method": "Early" },
                                             { "time": 0.9, "method": "AlsoLate" } ] } ],
      "transitions": [ { "from": "any state", "to": "S", "conditions": [ { "parameter": "hit" } ] } ] })");
    ASSERT_TRUE(g);
    const auto& events = g->states[0].events;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].method, "Early");
    EXPECT_EQ(events[1].method, "Late");
    EXPECT_EQ(events[2].method, "AlsoLate") << "equal times keep their file order";
    EXPECT_EQ(g->anyStateTransitions, (std::vector<int>{0}));
    EXPECT_TRUE(g->states[0].transitions.empty());
}

// A graph that loads; each case breaks one thing in it.
constexpr const char* kValid = R"({
  "type": "AnimatorController",
  "parameters": [ { "name": "go", "type": "trigger" }, { "name": "ready", "type": "bool", "default": false },
                  { "name": "anim_speed", "type": "float", "default": 1.0 }, { "name": "level", "type": "int" } ],
  "entry": "Idle",
  "states": [
    { "name": "Idle", "length": 1.0, "behaviours": ["AnimTestJournal"] },
    { "name": "Press", "length": 0.5, "loop": true, "speedParameter": "anim_speed",
      "events": [ { "time": 1.0, "method": "PressFinished" } ] } ],
  "transitions": [
    { "from": "Idle", "to": "Press", "conditions": [ { "parameter": "go" }, { "parameter": "ready", "test": "true" } ] },
    { "from": "Press", "to": "Idle", "conditions": [ { "parameter": "level", "test": "greater", "value": 2 } ] } ] })";

// One row of the error table. Only the first occurrence of from is replaced, so it must be long
// enough to hit the intended spot in kValid. The place is compared whole, while the message only
// has to contain the given part, so the wording around that part may change.
struct ErrorCase {
    const char* name;
    const char* from; // text in the valid graph...
    const char* to;   // ...replaced by this
    // A path of keys and zero-based indices into the changed text:
    // /transitions/0/conditions/1/parameter is the second condition of the first transition. It is
    // empty when the text cannot be parsed, as there is then no element to point at.
    const char* place;
    const char* message; // a part of the message
};

// GoogleTest finds this overload through the namespace of ErrorCase and prints the case's name in
// failure output; without it the struct would be dumped as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

// Works on a fresh copy of kValid, so no case sees another's change. For LengthNotPositive the
// searched text, a length of 0.5, occurs only in Press, so the error is expected under /states/1.
std::string Broken(const ErrorCase& c) {
    std::string text = kValid;
    const auto at = text.find(c.from);
    if (at == std::string::npos) {
        // After an edit of kValid a case may no longer match anything. The failure added here
        // names that cause; otherwise the graph would simply load and the test would complain
        // about a missing error.
        ADD_FAILURE() << "the case's text is not in the graph: " << c.from;
        return text;
    }
    return text.replace(at, std::string(c.from).size(), c.to);
}

class AnimatorControllerErrorTest : public ::testing::TestWithParam<ErrorCase> {};

// Guards the table below: if kValid had a problem of its own, that error would show up beside the
// one each case provokes, and the cases would fail for a reason that has nothing to do with them.
TEST(AnimatorController, TheGraphTheErrorCasesBreakIsValid) {
    EXPECT_TRUE(Graph(kValid));
}

// Calls FromJsonText directly because Graph turns a failed load into a test failure, and here the
// failed load is what is wanted. The types must be registered, or AnimTestJournal in the valid
// part would add an unknown class error to the expected one.
TEST_P(AnimatorControllerErrorTest, IsReportedAtItsPlace) {
    RegisterTestTypes();
    const ErrorCase& c = GetParam();
    std::vector<LoadError> errors;
    auto g = AnimatorController::FromJsonText(Broken(c), "anim/broken.json", errors);
    EXPECT_FALSE(g);
    // Exactly one error: a bad value must not cause follow-on complaints elsewhere. It is an
    // ASSERT because the lines after it index errors[0].
    ASSERT_EQ(errors.size(), 1u) << JoinErrors(errors);
    EXPECT_EQ(errors[0].file, "anim/broken.json");
    EXPECT_EQ(errors[0].place, c.place) << errors[0].ToString();
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].ToString();
}

// Inserting an element moves the ones behind it. In SecondStateOfAName a new Press goes in front,
// so Idle becomes 1 and the original Press, now the repeated one, is reported at /states/2. The
// numeric cases sit just beyond a type's range: 1e39 fits a double but not a float (about 3.4e38),
// 3000000000 exceeds a 32-bit int (2147483647), and 1e309 exceeds a double, so parsing itself
// fails and the place is empty. The lambda makes each name part of a test name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Graphs, AnimatorControllerErrorTest,
    ::testing::Values(
        ErrorCase{"UnknownParameterInCondition", R"("parameter": "ready")", R"("parameter": "reddy")",
                  "/transitions/0/conditions/1/parameter", "unknown parameter \"reddy\""},
        ErrorCase{"UnknownTargetState", R"("to": "Press")", R"("to": "Pres")", "/transitions/0/to",
                  "unknown state \"Pres\""},
        ErrorCase{"UnknownSourceState", R"("from": "Press")", R"("from": "Presss")", "/transitions/1/from",
                  "unknown state \"Presss\""},
        ErrorCase{"TransitionToAnyState", R"("to": "Idle")", R"("to": "any state")", "/transitions/1/to",
                  "not to \"any state\""},
        ErrorCase{"UnknownEntry", R"("entry": "Idle")", R"("entry": "Sleep")", "/entry",
                  "unknown state \"Sleep\""},
        ErrorCase{"UnknownBehaviourClass", R"(["AnimTestJournal"])", R"(["AnimTestJurnal"])",
                  "/states/0/behaviours/0", "unknown state behaviour class \"AnimTestJurnal\""},
        ErrorCase{"BehaviourNotAName", R"(["AnimTestJournal"])", R"([3])", "/states/0/behaviours/0",
                  "expected a state behaviour class name, got an integer"},
        ErrorCase{"LengthOfWrongType", R"("length": 1.0)", R"("length": "long")", "/states/0/length",
                  "expected a number, got a string"},
        ErrorCase{"LengthNotPositive", R"("length": 0.5)", R"("length": 0)", "/states/1/length", "positive"},
        ErrorCase{"NegativeSpeed", R"("loop": true,)", R"("loop": true, "speed": -1,)", "/states/1/speed",
                  "not negative"},
        ErrorCase{"LoopNotABoolean", R"("loop": true)", R"("loop": "yes")", "/states/1/loop",
                  "expected a boolean"},
        ErrorCase{"UnknownParameterType", R"("type": "int")", R"("type": "integer")", "/parameters/3/type",
                  "unknown parameter type \"integer\""},
        ErrorCase{"DefaultOfWrongType", R"("default": false)", R"("default": 0)", "/parameters/1/default",
                  "expected a boolean, got an integer"},
        ErrorCase{"TriggerWithDefault", R"("type": "trigger" })", R"("type": "trigger", "default": true })",
                  "/parameters/0/default", "a trigger has no default"},
        ErrorCase{"SecondParameterOfAName", R"({ "name": "level", "type": "int" })",
                  R"({ "name": "level", "type": "int" }, { "name": "go", "type": "bool" })",
                  "/parameters/4/name", "a second parameter named \"go\""},
        ErrorCase{"SecondStateOfAName", R"("states": [)", R"("states": [ { "name": "Press" },)",
                  "/states/2/name", "a second state named \"Press\""},
        ErrorCase{"StateNamedAnyState", R"("states": [)", R"("states": [ { "name": "any state" },)",
                  "/states/0/name", "transitions from every state"},
        ErrorCase{"TestThatDoesNotFitABool", R"("test": "true")", R"("test": "greater")",
                  "/transitions/0/conditions/1/test", "does not apply to bool parameter \"ready\""},
        ErrorCase{"UnknownTest", R"("test": "greater")", R"("test": "above")",
                  "/transitions/1/conditions/0/test", "got \"above\""},
        ErrorCase{"BoolConditionWithoutTest", R"(, "test": "true")", "", "/transitions/0/conditions/1/test",
                  "needs a \"test\""},
        ErrorCase{"ValueOnABoolTest", R"("test": "true")", R"("test": "true", "value": 1)",
                  "/transitions/0/conditions/1/value", "takes no value"},
        ErrorCase{"ComparisonWithoutValue", R"(, "value": 2)", "", "/transitions/1/conditions/0/value",
                  "needs a \"value\""},
        ErrorCase{"IntComparedWithAFraction", R"("value": 2)", R"("value": 2.5)",
                  "/transitions/1/conditions/0/value", "expected an integer, got a number"},
        ErrorCase{"EventTimeOutOfRange", R"("time": 1.0)", R"("time": 1.5)", "/states/1/events/0/time",
                  "from 0 to 1"},
        ErrorCase{"EventWithoutMethod", R"(, "method": "PressFinished")", "", "/states/1/events/0/method",
                  "needs the name of the method"},
        ErrorCase{"SpeedParameterNotAFloat", R"("speedParameter": "anim_speed")",
                  R"("speedParameter": "level")", "/states/1/speedParameter", "is a int, not a float"},
        ErrorCase{"SpeedParameterUnknown", R"("speedParameter": "anim_speed")",
                  R"("speedParameter": "speed")", "/states/1/speedParameter", "unknown parameter \"speed\""},
        ErrorCase{"TransitionTakenEveryFrame",
                  R"("conditions": [ { "parameter": "level", "test": "greater", "value": 2 } ])",
                  R"("conditions": [])", "/transitions/1", "needs conditions or an exit time"},
        ErrorCase{"NegativeExitTime", R"("to": "Idle",)", R"("to": "Idle", "exitTime": -1,)",
                  "/transitions/1/exitTime", "expected a normalized time"},
        ErrorCase{"SelfTransitionFlagOnAStateTransition", R"("to": "Idle",)",
                  R"("to": "Idle", "canTransitionToSelf": true,)", "/transitions/1/canTransitionToSelf",
                  "only a transition from \"any state\""},
        ErrorCase{"MisspelledKey", R"("length": 1.0)", R"("lenght": 1.0)", "/states/0/lenght",
                  "unknown key of a state"},
        ErrorCase{"UnknownTopLevelKey", R"("entry": "Idle",)", R"("entry": "Idle", "layers": [],)", "/layers",
                  "unknown key of an animator controller"},
        ErrorCase{"NotJson", R"("entry": "Idle",)", R"("entry": "Idle")", "", "not valid JSON"},
        // Numbers a double holds and a float does not became infinities.
        ErrorCase{"LengthBeyondFloatRange", R"("length": 1.0)", R"("length": 1e300)", "/states/0/length",
                  "number out of range"},
        ErrorCase{"SpeedBeyondFloatRange", R"("loop": true,)", R"("loop": true, "speed": 1e39,)",
                  "/states/1/speed", "number out of range"},
        ErrorCase{"ExitTimeBeyondFloatRange", R"("to": "Idle",)", R"("to": "Idle", "exitTime": 1e39,)",
                  "/transitions/1/exitTime", "expected a normalized time (a number from 0), got 1e+39"},
        ErrorCase{"ConditionValueBeyondIntRange", R"("value": 2)", R"("value": 3000000000)",
                  "/transitions/1/conditions/0/value", "expected an integer"},
        ErrorCase{"NumberOverflowingADouble", R"("length": 1.0)", R"("length": 1e309)", "",
                  "number overflow"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// Loading goes on after a problem, so an author sees all four at once. The order is part of the
// check: states come before transitions, and within a transition its target comes before its
// conditions. The condition on the unknown "gone" gives one error, not a second one for its absent
// test.
TEST(AnimatorController, EveryProblemOfAFileIsReported) {
    RegisterTestTypes();
    std::vector<LoadError> errors;
    auto g = AnimatorController::FromJsonText(R"({
      "parameters": [ { "name": "go", "type": "trigger" } ],
      "states": [ { "name": "A", "behaviours": ["Nope"] }, { "name": "B", "length": -1 } ],
      "transitions": [ { "from": "A", "to": "C", "conditions": [ { "parameter": "gone" } ] } ] })",
                                              "g.json", errors);
    EXPECT_FALSE(g);
    std::vector<std::string> places;
    for (auto& e : errors)
        places.push_back(e.place);
    EXPECT_EQ(places,
              (std::vector<std::string>{"/states/0/behaviours/0", "/states/1/length", "/transitions/0/to",
                                        "/transitions/0/conditions/0/parameter"}));
}

// The states are absent, empty, or of the wrong type. In the third text the transition names A and
// B, which cannot exist, yet only /states is reported: without usable states, complaints about
// unknown names would be noise.
TEST(AnimatorController, MissingStatesAreOneError) {
    RegisterTestTypes();
    for (const char* text :
         {R"({ "parameters": [] })", R"({ "states": [] })",
          R"({ "states": {}, "transitions": [ { "from": "A", "to": "B", "exitTime": 1 } ] })"}) {
        std::vector<LoadError> errors;
        EXPECT_FALSE(AnimatorController::FromJsonText(text, "g.json", errors));
        ASSERT_EQ(errors.size(), 1u) << text;
        EXPECT_EQ(errors[0].place, "/states");
    }
}

// Through the asset cache and a scene, as the game loads them.
struct AnimatorControllerFileTest : ::testing::Test {
    // Members are destroyed in reverse order, so the directory object, declared first, outlives
    // the world that loads from it.
    TempDir dir;
    World world;
    AnimatorControllerFileTest() {
        RegisterTestTypes();
        // Makes the relative names given to dir.Write and to the asset cache refer to the same
        // files.
        world.Assets().SetDataRoot(dir.Path());
    }
};

// LoadAsset is called without a type argument, unlike Load in the first test; the file states its
// kind in its "type" key. The text form of an error joins file, place and message with colons,
// which is what a person fixing the file gets to read.
TEST_F(AnimatorControllerFileTest, BrokenFileIsReportedUnderItsNameAndNotKept) {
    dir.Write("anim/bad.json",
              R"({ "type": "AnimatorController", "states": [ { "name": "A", "behaviours": ["Nope"] } ] })");
    std::vector<LoadError> errors;
    EXPECT_FALSE(world.Assets().LoadAsset("anim/bad.json", errors));
    ASSERT_EQ(errors.size(), 1u) << JoinErrors(errors);
    EXPECT_EQ(errors[0].ToString(),
              "anim/bad.json: /states/0/behaviours/0: unknown state behaviour class \"Nope\"");
}

// Follows a graph from a scene's "controller" string to a running animator. The scene's speed of 2
// belongs to the animator, while 1.5 is the default of the graph's parameter, so the two must not
// be mixed up.
TEST_F(AnimatorControllerFileTest, SceneAnimatorNamesItsGraphFile) {
    dir.Write("anim/press.json", R"({ "type": "AnimatorController",
      "parameters": [ { "name": "anim_speed", "type": "float", "default": 1.5 } ],
      "states": [ { "name": "Run" } ] })");
    dir.Write("scene.json", R"({ "objects": [ { "name": "Press", "components": [
      { "type": "Animator", "controller": "anim/press.json", "speed": 2 } ] } ] })");
    dir.Write("wrong.json", R"({ "objects": [ { "name": "Press", "components": [
      { "type": "Animator", "controller": "anim/missing.json" } ] } ] })");
    world.scenes.SetList({{"scene", JsonScene("scene.json")}});
    // The objects exist as soon as this returns; the lookup below needs no Step in between.
    world.scenes.LoadScene(0);
    SceneObject* press = world.FindObject("Press");
    ASSERT_TRUE(press);
    Animator* a = press->GetComponent<Animator>();
    ASSERT_TRUE(a && a->controller);
    EXPECT_EQ(a->speed, 2.0f);
    // Read before the first Step: the default is available although no state has been entered yet.
    EXPECT_FLOAT_EQ(a->GetFloat("anim_speed"), 1.5f);
    world.Step(kFrame);
    EXPECT_EQ(a->CurrentStateName(), "Run");

    std::vector<LoadError> errors;
    // Only checks the scene. The place has to point into the scene file, at the component's
    // "controller" key, since that is where the wrong name is written.
    EXPECT_FALSE(CheckScene(world, "wrong.json", errors));
    ASSERT_FALSE(errors.empty());
    // Looks at the last error only, so other errors may precede it in the list.
    EXPECT_EQ(errors.back().place, "/objects/0/components/0/controller");
}

} // namespace
