/*
 * Checks three small components that change only how an object is placed or turned: a spinner, a
 * label that faces the camera and a follower of the pointer. Each test builds the few objects it
 * needs in a bare world, sets the input or the public fields, advances fixed frames of 1/60 s and
 * compares the resulting transform. Rotations are compared by direction or by quaternion product,
 * and positions in the canvas's own space.
 */
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/player/CursorFollower.h"
#include "game/player/LookatCamera.h"
#include "game/player/RotateAround.h"

#include <gtest/gtest.h>
#include "support/CaseName.h"

using engine::SceneObject;
using engine::vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class Decoration : public ::testing::Test {
protected:
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
    engine::World world;
};

struct SpinCase {
    RotateAxis axis;
    float speed;
    vec3 expectedEuler; // after one second
};

void PrintTo(const SpinCase& c, std::ostream* os) {
    const char* axes[] = {"X", "Y", "Z"};
    // The index is checked before it is used, since an axis value may lie outside the enum, and
    // reading past the three names would be undefined.
    const int a = static_cast<int>(c.axis);
    *os << "About" << (a >= 0 && a < 3 ? axes[a] : "Other") << "At" << testing_support::CaseName(c.speed);
}

class DecorationSpin : public Decoration, public ::testing::WithParamInterface<SpinCase> {};

TEST_P(DecorationSpin, TurnsThirtyTimesItsSpeedInDegreesPerSecondAboutItsOwnAxis) {
    SceneObject& o = world.CreateObject("Fan");
    auto& spin = o.AddComponent<RotateAround>();
    spin.rotateAxis = GetParam().axis;
    spin.rotateSpeed = GetParam().speed;
    // Sixty frames of 1/60 s make one second, so the turn can be compared with a rate per second.
    Steps(60);
    const engine::quat expected = engine::EulerToQuat(GetParam().expectedEuler);
    // A quaternion and its negative are the same rotation, so the absolute value of the product is
    // what must be 1.
    EXPECT_NEAR(std::abs(glm::dot(o.Rotation(), expected)), 1.0f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Axes, DecorationSpin,
                         ::testing::Values(SpinCase{RotateAxis::Y, 2.0f, {0, 60, 0}},
                                           SpinCase{RotateAxis::X, 1.0f, {30, 0, 0}},
                                           SpinCase{RotateAxis::Z, -1.5f, {0, 0, -45}}), testing::PrintToStringParamName());

TEST_F(Decoration, AnAxisNumberBeyondZTurnsNothing) {
    SceneObject& o = world.CreateObject("Fan");
    auto& spin = o.AddComponent<RotateAround>();
    // The cast makes a value that matches none of X, Y and Z; the spinner must then leave the
    // rotation exactly as it was, even with a speed set.
    spin.rotateAxis = static_cast<RotateAxis>(7);
    spin.rotateSpeed = 3.0f;
    Steps(10);
    EXPECT_EQ(o.Rotation(), engine::kIdentityRotation);
}

TEST_F(Decoration, ALabelFacesAgainstTheMainCamerasViewWithTheCamerasUp) {
    SceneObject& camObject = world.CreateObject("MainCamera");
    camObject.SetEulerAngles(vec3(50.0f, 30.0f, 0.0f));
    camObject.AddComponent<engine::Camera>().isMain = true;
    SceneObject& label = world.CreateObject("Label");
    // The label stands off the camera's line of sight, which tells facing against the view
    // direction apart from facing the camera's position.
    label.SetPosition(vec3(3.0f, 1.0f, 2.0f));
    auto& look = label.AddComponent<LookatCamera>();
    Steps(1);
    // The test never assigns the camera, so the component must have found the main one itself.
    EXPECT_EQ(look.camera.Get(), camObject.GetComponent<engine::Camera>());
    EXPECT_NEAR(glm::distance(label.Forward(), -camObject.Forward()), 0.0f, 1e-4f);
    EXPECT_NEAR(glm::distance(label.Up(), camObject.Up()), 0.0f, 1e-4f);

    // Turning the camera again shows that the label keeps following it rather than being aligned
    // once.
    camObject.SetEulerAngles(vec3(10.0f, -80.0f, 0.0f));
    Steps(1);
    EXPECT_NEAR(glm::distance(label.Forward(), -camObject.Forward()), 0.0f, 1e-4f);
}

TEST_F(Decoration, TheCursorFollowerTrailsThePointerByAFixedCanvasOffset) {
    SceneObject& canvasObject = world.CreateObject("Canvas");
    canvasObject.AddComponent<engine::RectTransform>();
    auto& canvas = canvasObject.AddComponent<engine::Canvas>();
    SceneObject& cursor = world.CreateObject("Cursor", &canvasObject);
    cursor.AddComponent<engine::RectTransform>();
    auto& follower = cursor.AddComponent<CursorFollower>();
    follower.parentCanvas = &canvas;

    world.input.pointer.position = engine::vec2(100.0f, 300.0f);
    Steps(2);
    // The offset is in canvas units: (60, -80) from the pointer's point on the canvas.
    const vec3 local = canvasObject.InverseTransformPoint(cursor.Position());
    world.input.pointer.position = engine::vec2(140.0f, 250.0f);
    Steps(2);
    const vec3 moved = canvasObject.InverseTransformPoint(cursor.Position());
    // Pointer positions are in pixels and the canvas has its own scale, so pixel distances are
    // divided by that scale.
    const float unitsPerPixel = 1.0f / engine::Canvas::ScaleFor(world.input.screenSize);
    EXPECT_NEAR(moved.x - local.x, 40.0f * unitsPerPixel, 1e-2f);
    // The pointer goes from 300 to 250, which is 50 pixels nearer the top, and the canvas's y axis
    // points up, so the cursor rises by 50. The fixed offset cancels out of both differences.
    EXPECT_NEAR(moved.y - local.y, 50.0f * unitsPerPixel, 1e-2f) << "the pointer counts from the top";

    auto* rect = canvasObject.GetComponent<engine::RectTransform>();
    engine::vec2 pointerOnCanvas;
    // ScreenPointToLocal takes y from the bottom, so the pointer's y is subtracted from the screen
    // height. The assertion stops the test on failure, because the point it fills in is used next.
    ASSERT_TRUE(rect->ScreenPointToLocal(engine::vec2(140.0f, world.input.screenSize.y - 250.0f),
                                         world.input.screenSize, pointerOnCanvas));
    EXPECT_NEAR(moved.x - pointerOnCanvas.x, 60.0f, 1e-2f);
    EXPECT_NEAR(moved.y - pointerOnCanvas.y, -80.0f, 1e-2f);
}

} // namespace
