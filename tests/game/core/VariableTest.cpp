/*
 * Exercises the variable assets (int, float, bool and vectors), the references that read either a
 * constant or a variable, and the VariableSetter that copies event payloads into variables. The
 * first tests work on objects made directly, with the arithmetic at its edges. The fixture then
 * wires a setter to events by hand and watches their listener counts across OnLoaded and
 * OnUnloaded. The last two tests load the same types from JSON in a temporary data folder, where a
 * variable reached from a setter, a call list or a direct Load must be the one object held by the
 * asset cache.
 */
#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/SceneFiles.h"
#include "game/core/BoolVariable.h"
#include "game/core/UISecondManager.h"
#include "game/GameTypes.h"
#include "game/core/BoolReference.h"
#include "game/core/FloatReference.h"
#include "game/core/IntReference.h"
#include "game/core/VariableSetter.h"
#include "game/core/Vector2Reference.h"
#include "tests/support/TempDir.h"

using EventScripts::GameAssets::GameEvents::IntEvent;

namespace {

TEST(IntVariableTest, DevideRoundsTowardZeroAndZeroDividerGivesZero) {
    struct Case {
        int value, divider, expected;
    };
    // The quotient drops its fraction, so -7 / 2 gives -3 rather than -4. A divider of 0 gives 0.
    // INT_MIN / -1 would be 2147483648, one more than an int holds, and wraps back to INT_MIN;
    // plain int division there is undefined in C++.
    for (const Case& k : {Case{7, 2, 3}, Case{7, -2, -3}, Case{7, 0, 0}, Case{-7, 2, -3}, Case{-7, -2, 3},
                          Case{0, 5, 0}, Case{INT_MIN, -1, INT_MIN}}) {
        IntVariable v;
        v.SetValue(k.value);
        v.Devide(k.divider);
        EXPECT_EQ(v.Value(), k.expected) << k.value << " / " << k.divider;
    }
}

TEST(IntVariableTest, EveryArgumentFormUsesTheCurrentValue) {
    // Each operation applied to 10 with 3 given as a constant, a variable and a reference to a variable.
    struct Case {
        const char* name;
        // The three pointer types pick the overload: the same name, such as
        // &IntVariable::Increase, fills all three fields with different functions.
        void (IntVariable::*byValue)(int);
        void (IntVariable::*byVariable)(const IntVariable&);
        void (IntVariable::*byReference)(const IntReference&);
        int expected;
    };
    const Case cases[] = {
        {"SetValue", &IntVariable::SetValue, &IntVariable::SetValue, &IntVariable::SetValue, 3},
        {"Increase", &IntVariable::Increase, &IntVariable::Increase, &IntVariable::Increase, 13},
        {"Decrease", &IntVariable::Decrease, &IntVariable::Decrease, &IntVariable::Decrease, 7},
        {"Multiply", &IntVariable::Multiply, &IntVariable::Multiply, &IntVariable::Multiply, 30},
        {"Devide", &IntVariable::Devide, &IntVariable::Devide, &IntVariable::Devide, 3},
    };
    auto three = std::make_shared<IntVariable>();
    three->SetValue(3);
    IntReference reference;
    reference.UseConstant = false;
    reference.ConstantValue = 99;  // ignored while the variable is used
    reference.Variable = three;
    for (const Case& k : cases) {
        IntVariable a, b, c;
        a.SetValue(10);
        b.SetValue(10);
        c.SetValue(10);
        (a.*k.byValue)(3);
        (b.*k.byVariable)(*three);
        (c.*k.byReference)(reference);
        EXPECT_EQ(a.Value(), k.expected) << k.name;
        EXPECT_EQ(b.Value(), k.expected) << k.name;
        EXPECT_EQ(c.Value(), k.expected) << k.name;
    }
}

TEST(IntVariableTest, OverflowWrapsAround) {
    IntVariable v;
    v.SetValue(INT_MAX);
    // INT_MAX + 1 wraps to INT_MIN, and doubling that is -2^32, whose low 32 bits are 0. Signed
    // overflow is undefined for plain int arithmetic in C++, so the variable has to wrap in some
    // defined way.
    v.Increase(1);
    EXPECT_EQ(v.Value(), INT_MIN);
    v.Multiply(2);
    EXPECT_EQ(v.Value(), 0);
}

TEST(VariableReference, ReadsTheConstantOrTheVariableAtEachUse) {
    auto speed = std::make_shared<FloatVariable>();
    speed->SetValue(1.5f);
    FloatReference byVariable(4.0f);
    EXPECT_EQ(static_cast<float>(byVariable), 4.0f);
    byVariable.UseConstant = false;
    byVariable.Variable = speed;
    EXPECT_EQ(byVariable.Value(), 1.5f);
    // The reference keeps no copy: after this doubling, the implicit conversion below reads 1.5 x
    // 2 = 3.
    speed->Multiply(2.0f);
    const float converted = byVariable;
    EXPECT_EQ(converted, 3.0f);

    EXPECT_TRUE(FloatReference().UseConstant);
    EXPECT_EQ(FloatReference().Value(), 0.0f);
    EXPECT_EQ(IntReference(5).Value(), 5);
    EXPECT_TRUE(BoolReference(true));
    EXPECT_EQ(Vector2Reference(glm::vec2(1, 2)).Value(), glm::vec2(1, 2));

    FloatReference missing;
    missing.UseConstant = false;
    EXPECT_EQ(missing.Value(), 0.0f) << "no variable: reads zero rather than crashing";
}

TEST(VariableOperations, BoolFloatAndVectors) {
    BoolVariable flag;
    flag.ToggleValue();
    EXPECT_TRUE(flag.Value());
    BoolReference off;
    flag.SetValue(off);
    EXPECT_FALSE(flag.Value());

    FloatVariable f;
    f.SetValue(1.0f);
    // Float division by zero follows IEEE arithmetic and gives infinity, unlike IntVariable, which
    // gives 0.
    f.Devide(0.0f);
    EXPECT_TRUE(std::isinf(f.Value()));

    auto factor = std::make_shared<IntVariable>();
    factor->SetValue(3);
    Vector2Variable v2;
    v2.SetValue(glm::vec2(1, -2));
    v2.Scale(2);
    v2.Scale(*factor);
    EXPECT_EQ(v2.Value(), glm::vec2(6, -12));

    Vector3Variable v3;
    // Non-zero beforehand, so the 0 expected in z shows that setting from a two-component variable
    // clears z and does not keep the old 9.
    v3.savedValue = glm::vec3(9, 9, 9);
    v3.SetValue(v2);
    EXPECT_EQ(v3.Value(), glm::vec3(6, -12, 0));
    FloatReference half(0.5f);
    v3.Scale(half);
    EXPECT_EQ(v3.Value(), glm::vec3(3, -6, 0));
}

// Wires one setter to events and variables of three kinds. The members below are initialized
// before the constructor body runs, although they are written after it, so the lists filled there
// hold finished assets.
class VariableSetterTest : public ::testing::Test {
protected:
    VariableSetterTest() {
        // Two of the three int pairs are half empty. The pair without a variable still listens to
        // countEvent, which the listener counts below include, while the pair without an event has
        // nothing to listen to; neither may stop the complete pair from working.
        setter.intVariableSetters = {{count, countEvent}, {nullptr, countEvent}, {count, nullptr}};
        setter.vector3VariableSetters = {{position, positionEvent}};
        setter.boolVariableSetters = {{flag, flagEvent}};
    }

    std::shared_ptr<IntVariable> count = std::make_shared<IntVariable>();
    std::shared_ptr<IntEvent> countEvent = std::make_shared<IntEvent>();
    std::shared_ptr<Vector3Variable> position = std::make_shared<Vector3Variable>();
    std::shared_ptr<Vector3Event> positionEvent = std::make_shared<Vector3Event>();
    std::shared_ptr<BoolVariable> flag = std::make_shared<BoolVariable>();
    std::shared_ptr<BoolEvent> flagEvent = std::make_shared<BoolEvent>();
    VariableSetter setter;
};

TEST_F(VariableSetterTest, WritesEachPayloadIntoItsVariable) {
    setter.OnLoaded();
    countEvent->Raise(12);
    positionEvent->Raise(glm::vec3(1, 2, 3));
    flagEvent->Raise(true);
    EXPECT_EQ(count->Value(), 12);
    // z comes out as 0 though the payload had 3: the position keeps x and y.
    EXPECT_EQ(position->Value(), glm::vec3(1, 2, 0));
    EXPECT_TRUE(flag->Value());
}

TEST_F(VariableSetterTest, ActivatingAgainLeavesOneListenerPerPair) {
    int other = 0;
    // A listener that is not the setter's, so that the test can see whether unloading removes too
    // much.
    countEvent->AddListener({&other, 1, [&](int v) { other = v; }});
    setter.OnLoaded();
    EXPECT_EQ(countEvent->gameEvent.Count(), 3u) << "two pairs with the event, and the other listener";

    setter.OnUnloaded();
    EXPECT_EQ(countEvent->gameEvent.Count(), 1u) << "only what the setter added is taken back";
    EXPECT_EQ(positionEvent->gameEvent.Count(), 0u);

    setter.OnLoaded();
    // Loading twice with no unload between must not add a second set of listeners: the count stays
    // at 2 + 1 = 3.
    setter.OnLoaded();
    EXPECT_EQ(countEvent->gameEvent.Count(), 3u);
    EXPECT_EQ(positionEvent->gameEvent.Count(), 1u);
    EXPECT_EQ(flagEvent->gameEvent.Count(), 1u);

    countEvent->Raise(4);
    EXPECT_EQ(count->Value(), 4);
    EXPECT_EQ(other, 4);
}

TEST(VariableData, VariablesAndSetterLoadThroughTheAssetCache) {
    // The game's types have to be registered before any file is loaded, as the "type" names in the
    // JSON are resolved against them.
    RegisterGameTypes();
    testing_support::TempDir dir;
    dir.Write("vars/coins.json",
              R"({"type": "IntVariable", "useInitialValue": true, "initialValue": 5, "savedValue": 80})");
    dir.Write("vars/kept.json", R"({"type": "FloatVariable", "initialValue": 1.0, "savedValue": 2.5})");
    dir.Write("vars/spot.json", R"({"type": "Vector3Variable"})");
    dir.Write("events/coins.json", R"({"type": "IntEvent"})");
    dir.Write("events/spot.json", R"({"type": "Vector3Event"})");
    dir.Write("setters/main.json", R"({"type": "VariableSetter", "eventInfo": "wiring",
        "intVariableSetters": [{"intVariable": "vars/coins.json", "intEvent": "events/coins.json"}],
        "vector3VariableSetters": [
            {"vector3Variable": "vars/spot.json", "vector3Event": "events/spot.json"}]})");
    dir.Write("setters/wrong.json", R"({"type": "VariableSetter",
        "intVariableSetters": [{"intVariable": "vars/kept.json", "intEvent": "events/coins.json"}]})");

    engine::World world;
    world.Assets().SetDataRoot(dir.Path());
    std::vector<engine::LoadError> errors;
    auto coins = world.Assets().Load<IntVariable>("vars/coins.json", errors);
    auto kept = world.Assets().Load<FloatVariable>("vars/kept.json", errors);
    auto setter = world.Assets().Load<VariableSetter>("setters/main.json", errors);
    ASSERT_TRUE(errors.empty()) << errors.front().ToString();
    ASSERT_TRUE(coins && kept && setter);
    EXPECT_EQ(coins->Value(), 5) << "useInitialValue starts from the initial value";
    EXPECT_EQ(kept->Value(), 2.5f) << "otherwise the stored value stands";

    // The setter names the same shared assets the cache hands out.
    auto coinsEvent = world.Assets().Load<IntEvent>("events/coins.json", errors);
    auto spot = world.Assets().Load<Vector3Variable>("vars/spot.json", errors);
    auto spotEvent = world.Assets().Load<Vector3Event>("events/spot.json", errors);
    // OnLoaded is not called here: loading the setter through the cache must already have attached
    // its listeners.
    coinsEvent->Raise(31);
    spotEvent->Raise(glm::vec3(1, 2, 3));
    EXPECT_EQ(coins->Value(), 31);
    EXPECT_EQ(spot->Value(), glm::vec3(1, 2, 0));

    EXPECT_FALSE(world.Assets().LoadAsset("setters/wrong.json", errors)) << "a float variable in an int pair";
    EXPECT_FALSE(errors.empty());
}

// Scene-set call lists read and change the variable assets: a call names the asset's file where
// it would name an object, and is checked as strictly as a call on a component.
TEST(VariableData, CallListsReachVariableAssets) {
    RegisterGameTypes();
    testing_support::TempDir dir;
    dir.Write("vars/coins.json", R"({"type": "IntVariable", "savedValue": 10})");
    dir.Write("vars/open.json", R"({"type": "BoolVariable"})");
    dir.Write("scenes/good.json", R"({"objects": [{"name": "Hub", "components": [{"type": "UISecondManager",
        "CarBuilded": [{"object": "vars/coins.json", "method": "Increase", "arg": 3},
                       {"object": "vars/open.json", "method": "ToggleValue"},
                       {"object": "vars/coins.json", "method": "Multiply", "arg": 2}]}]}]})");
    dir.Write("scenes/bad.json", R"({"objects": [{"name": "Hub", "components": [{"type": "UISecondManager",
        "CarBuilded": [{"object": "vars/coins.json", "method": "Grow", "arg": 1},
                       {"object": "vars/coins.json", "method": "Increase", "arg": "one"},
                       {"object": "vars/coins.json", "method": "Increase"},
                       {"object": "vars/coins.json", "component": "IntVariable", "method": "Increase", "arg": 1},
                       {"object": "vars/open.json", "method": "ToggleValue", "arg": true}]}]}]})");

    engine::World world;
    world.log.enabled = false;
    world.Assets().SetDataRoot(dir.Path());
    std::vector<engine::LoadError> errors;
    ASSERT_TRUE(engine::BuildScene(world, "scenes/good.json", errors)) << engine::JoinErrors(errors);
    // Loaded after the scene, this must hand back the object the call list already refers to, or
    // the result below would still be 10.
    auto coins = world.Assets().Load<IntVariable>("vars/coins.json", errors);
    auto open = world.Assets().Load<BoolVariable>("vars/open.json", errors);
    ASSERT_TRUE(coins && open);
    auto* hub = world.FindObject("Hub")->GetComponent<UISecondManager>();
    ASSERT_NE(hub, nullptr);
    // Runs the three calls in order on the assets: 10 + 3 = 13, then the flag is toggled, then 13
    // x 2 = 26. Multiplying first would give 23.
    hub->CarBuildedEventActivate();
    EXPECT_EQ(coins->Value(), 26) << "(10 + 3) x 2, in the list's order, on the cached asset";
    EXPECT_TRUE(open->Value());

    errors.clear();
    // A bad call must not hide the ones after it: the build fails as a whole, yet reports each of
    // the five in list order.
    EXPECT_FALSE(engine::BuildScene(world, "scenes/bad.json", errors));
    const std::string at = "/objects/0/components/0/CarBuilded/";
    // A place is the path of the offending JSON member. The third call lacks its "arg", so there
    // is no member to name and the place is the call itself, at + "2".
    const std::vector<std::pair<std::string, std::string>> expected = {
        {at + "0/method", "IntVariable has no callable method \"Grow\""},
        {at + "1/arg", "wrong type of argument"},
        {at + "2", "method \"Increase\" needs an \"arg\""},
        {at + "3/component", "an asset has no components"},
        {at + "4/arg", "method \"ToggleValue\" takes no argument"},
    };
    ASSERT_EQ(errors.size(), expected.size()) << engine::JoinErrors(errors);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(errors[i].file, "scenes/bad.json");
        EXPECT_EQ(errors[i].place, expected[i].first);
        EXPECT_NE(errors[i].message.find(expected[i].second), std::string::npos) << errors[i].message;
    }
}

}  // namespace
