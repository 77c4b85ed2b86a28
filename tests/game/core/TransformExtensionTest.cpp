/*
 * Checks the static TransformExtension setters against a real scene object. A table pairs a setter
 * call with the vector it should change and the full value expected afterwards, so an axis that
 * moves by mistake shows up as well as one that fails to move. The loop applies a row's setter,
 * reads the vector back and then repeats the call with a null object. A second test covers
 * SetActive on a child and on an index past the end.
 */
#include "game/core/TransformExtension.h"

#include <functional>
#include <gtest/gtest.h>

#include "engine/core/World.h"

using engine::SceneObject;
using glm::vec3;
using TE = TransformExtension;

namespace {

// Rows differ in whether they read world or local values, so a setter that worked in the wrong
// space would miss its expected vector under the turned parent.
TEST(TransformExtensionTest, EachSetterChangesWhatItNamesAndNothingElse) {
    using Read = std::function<vec3(const SceneObject&)>;
    const Read worldPos = [](const SceneObject& o) { return o.Position(); };
    const Read localPos = [](const SceneObject& o) { return o.LocalPosition(); };
    const Read worldEuler = [](const SceneObject& o) { return o.EulerAngles(); };
    const Read localEuler = [](const SceneObject& o) { return o.LocalEulerAngles(); };
    const Read scale = [](const SceneObject& o) { return o.LocalScale(); };
    struct Case {
        const char* name;
        std::function<void(SceneObject*)> apply;
        Read read;
        // The whole vector after the call, including the axes that must keep their value. World
        // positions start at (13, 2, -1): the parent's turn takes local (1, 2, 3) to (3, 2, -1)
        // and its x adds 10, so SetGlobalPosX with 7 must give (7, 2, -1).
        vec3 expected;
    };
    // From local position (1, 2, 3) under a parent at (10, 0, 0) turned 90 degrees about y (so that
    // world and local values differ), local Euler angles (10, 20, 30), local scale (2, 3, 4).
    const Case cases[] = {
        {"SetGlobalPosX", [](SceneObject* o) { TE::SetGlobalPosX(o, 7); }, worldPos, vec3(7, 2, -1)},
        {"SetGlobalPosZ", [](SceneObject* o) { TE::SetGlobalPosZ(o, 7); }, worldPos, vec3(13, 2, 7)},
        {"SetLocalPosY", [](SceneObject* o) { TE::SetLocalPosY(o, 7); }, localPos, vec3(1, 7, 3)},
        {"SetOnlyLocalPosX", [](SceneObject* o) { TE::SetOnlyLocalPosX(o, 5); }, localPos, vec3(5, 0, 0)},
        {"SetOnlyLocalPosZ", [](SceneObject* o) { TE::SetOnlyLocalPosZ(o, 5); }, localPos, vec3(0, 0, 5)},
        {"ResetGlobalPos", [](SceneObject* o) { TE::ResetGlobalPos(o); }, worldPos, vec3(0)},
        {"ResetLocalPos", [](SceneObject* o) { TE::ResetLocalPos(o); }, localPos, vec3(0)},
        {"SetLocalEulerZ", [](SceneObject* o) { TE::SetLocalEulerZ(o, 45); }, localEuler, vec3(10, 20, 45)},
        {"SetGlobalEulerY", [](SceneObject* o) { TE::SetGlobalEulerY(o, 45); }, worldEuler, vec3(10, 45, 30)},
        {"SetOnlyGlobalEulerY", [](SceneObject* o) { TE::SetOnlyGlobalEulerY(o, 45); }, worldEuler,
         vec3(0, 45, 0)},
        {"SetOnlyLocalEulerX", [](SceneObject* o) { TE::SetOnlyLocalEulerX(o, 45); }, localEuler,
         vec3(45, 0, 0)},
        {"ResetGlobalRot", [](SceneObject* o) { TE::ResetGlobalRot(o); }, worldEuler, vec3(0)},
        {"ResetLocalRot", [](SceneObject* o) { TE::ResetLocalRot(o); }, localEuler, vec3(0)},
        {"SetLocalScaleY", [](SceneObject* o) { TE::SetLocalScaleY(o, 9); }, scale, vec3(2, 9, 4)},
        {"SetScale", [](SceneObject* o) { TE::SetScale(o, 5, 6, 7); }, scale, vec3(5, 6, 7)},
        {"ResetScale", [](SceneObject* o) { TE::ResetScale(o); }, scale, vec3(1)},
    };
    for (const Case& k : cases) {
        // A new world per row, because a setter leaves the object changed and the next row counts
        // on the starting pose.
        engine::World world;
        SceneObject& parent = world.CreateObject("Parent");
        parent.SetPosition(vec3(10, 0, 0));
        parent.SetEulerAngles(vec3(0, 90, 0));
        SceneObject& o = world.CreateObject("Object", &parent);
        o.SetLocalPosition(vec3(1, 2, 3));
        o.SetLocalEulerAngles(vec3(10, 20, 30));
        o.SetLocalScale(vec3(2, 3, 4));
        k.apply(&o);
        const vec3 got = k.read(o);
        // The tolerance covers the rounding of reading angles and world positions back through the
        // parent's rotation.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], k.expected[i], 1e-3f) << k.name << " component " << i;
        k.apply(nullptr);  // a missing target is ignored
    }
}

TEST(TransformExtensionTest, SetActiveShowsAChildAndIgnoresAnIndexPastTheEnd) {
    engine::World world;
    SceneObject& car = world.CreateObject("Car");
    SceneObject& body = world.CreateObject("Body", &car);
    body.SetActive(false);
    TE::SetActive(car.GetChild(0), true);
    // The car has one child, so index 1 is past the end. Coming after the valid call, it must also
    // leave the body shown.
    TE::SetActive(car.GetChild(1), true);
    EXPECT_TRUE(body.ActiveInHierarchy());
}

}  // namespace
