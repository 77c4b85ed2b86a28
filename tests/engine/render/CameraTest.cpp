/*
 * Checks how a camera maps the world to the screen and back, from one fixture: a 60 degree camera
 * at (0, 2, -10) looking along +Z, with a 540 x 960 screen. World points become pixels plus a
 * distance, the same values are turned back into a point and a ray, and the view and projection
 * matrices are held against the pixel results. The last tests cover which camera a world picks as
 * its main one and clicks on a canvas that stands in the scene.
 */
#include "engine/render/Camera.h"

#include "engine/core/World.h"
#include "engine/data/EngineTypes.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UISystem.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// gtest builds a new fixture for each test, so a test may turn or disable the camera without
// touching the next one. The member order matters: the initialisers use world for rig and rig for
// camera, so they have to be declared in that order.
struct CameraTest : ::testing::Test {
    World world;
    SceneObject& rig = world.CreateObject("Main Camera");
    Camera& camera = rig.AddComponent<Camera>();
    const vec2 screen{540, 960};

    CameraTest() {
        RegisterEngineTypes();
        camera.isMain = true;
        camera.fieldOfView = 60;
        rig.SetPosition(vec3(0, 2, -10));
    }
};

} // namespace

TEST_F(CameraTest, PointStraightAheadIsAtTheCentreAtItsDistance) {
    const vec3 s = camera.WorldToScreenPoint(vec3(0, 2, 0), screen);
    EXPECT_NEAR(s.x, 270, 1e-3f);
    EXPECT_NEAR(s.y, 480, 1e-3f);
    EXPECT_NEAR(s.z, 10, 1e-4f);
}

TEST_F(CameraTest, EdgesOfTheFieldOfViewAreTheEdgesOfTheScreen) {
    const float halfHeight = 10 * std::tan(30 * kDegToRad); // at 10 m, half of a 60 degree view
    // The field of view spans the height; the width follows from the aspect. At 10 m, 10 * tan 30°
    // gives 5.77 m of half height, and times 540 / 960 gives 3.25 m of half width.
    const float halfWidth = halfHeight * screen.x / screen.y;
    struct Case {
        const char* name;
        vec3 point;
        vec2 expected;
    };
    // Pixels count from the bottom left with y upwards, so the top edge is 960 and not 0. Half way
    // to the left edge is 270 - 135 = 135.
    const Case cases[] = {
        {"top", {0, 2 + halfHeight, 0}, {270, 960}},
        {"bottom", {0, 2 - halfHeight, 0}, {270, 0}},
        {"right", {halfWidth, 2, 0}, {540, 480}},
        {"left half way", {-halfWidth / 2, 2, 0}, {135, 480}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vec3 s = camera.WorldToScreenPoint(c.point, screen);
        EXPECT_NEAR(s.x, c.expected.x, 1e-2f);
        EXPECT_NEAR(s.y, c.expected.y, 1e-2f);
    }
}

TEST_F(CameraTest, TurnedCameraSeesAlongItsOwnForward) {
    rig.SetEulerAngles(vec3(0, 90, 0)); // looking along +X; its right is then -Z
    const vec3 ahead = camera.WorldToScreenPoint(vec3(10, 2, -10), screen);
    EXPECT_NEAR(ahead.x, 270, 1e-3f);
    EXPECT_NEAR(ahead.z, 10, 1e-4f);
    EXPECT_GT(camera.WorldToScreenPoint(vec3(10, 2, -11), screen).x, 270);
    EXPECT_LT(camera.WorldToScreenPoint(vec3(-5, 2, -10), screen).z, 0); // behind
}

TEST_F(CameraTest, ScreenPointBackToTheWorld) {
    rig.SetEulerAngles(vec3(30, 45, 0));
    const vec3 world0(3, -1, 4);
    // The z of the result has to be kept for the way back: a pixel alone fixes only a ray, and the
    // distance picks the point on it.
    const vec3 s = camera.WorldToScreenPoint(world0, screen);
    const vec3 back = camera.ScreenToWorldPoint(s, screen);
    EXPECT_NEAR(glm::length(back - world0), 0, 1e-3f);
    vec3 origin;
    vec3 direction;
    camera.ScreenPointToRay(vec2(s), screen, origin, direction);
    // The cross product of two unit vectors is as long as the sine of the angle between them, so a
    // length near 0 means the ray runs along the line to the point.
    EXPECT_NEAR(glm::length(glm::cross(direction, glm::normalize(world0 - origin))), 0, 1e-4f);
}

TEST_F(CameraTest, GlMatricesAgreeWithTheScreenProjection) {
    rig.SetEulerAngles(vec3(20, -35, 0));
    const vec3 p(1, 0.5f, 3);
    const vec4 clip = camera.ProjectionMatrix(screen.x / screen.y) * camera.ViewMatrix() * vec4(p, 1);
    const vec3 s = camera.WorldToScreenPoint(p, screen);
    // Dividing by w gives -1 to 1 across the screen; adding 1, halving and multiplying by the size
    // gives pixels, so 0 lands on 270 of 540.
    EXPECT_NEAR((clip.x / clip.w + 1) / 2 * screen.x, s.x, 1e-2f);
    EXPECT_NEAR((clip.y / clip.w + 1) / 2 * screen.y, s.y, 1e-2f);
    EXPECT_NEAR(clip.w, s.z, 1e-3f);
}

TEST_F(CameraTest, MainIsTheFirstActiveEnabledCameraMarkedMain) {
    SceneObject& ui = world.CreateObject("UI Camera");
    Camera& uiCamera = ui.AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(world), &camera);
    // The pick follows the current state: disabling the component or deactivating its object takes
    // a camera out, and enabling it again brings it back.
    camera.SetEnabled(false);
    EXPECT_EQ(Camera::Main(world), nullptr); // the other one is not marked main
    uiCamera.isMain = true;
    EXPECT_EQ(Camera::Main(world), &uiCamera);
    camera.SetEnabled(true);
    ui.SetActive(false);
    EXPECT_EQ(Camera::Main(world), &camera);
}

TEST_F(CameraTest, WorldSpaceCanvasIsPressedWhereTheCameraShowsIt) {
    // Must equal the size handed to the camera, because the element's quad and the projected
    // centre are compared in the same pixels.
    world.input.screenSize = screen;
    SceneObject& sign = world.CreateObject("Sign");
    sign.SetPosition(vec3(0, 2, 0));
    sign.SetLocalScale(vec3(0.01f)); // 100 units to the metre
    auto& canvas = sign.AddComponent<Canvas>();
    canvas.renderMode = CanvasRenderMode::WorldSpace;
    sign.AddComponent<RectTransform>().sizeDelta = vec2(400, 200);
    SceneObject& buttonObject = world.CreateObject("Buy", &sign);
    buttonObject.AddComponent<RectTransform>().sizeDelta = vec2(200, 100);
    buttonObject.AddComponent<Image>();
    int clicks = 0;
    buttonObject.AddComponent<Button>().AddListener([&] { ++clicks; });
    world.Step(kFrame);

    const vec3 centre = camera.WorldToScreenPoint(buttonObject.Position(), screen);
    const UIElement* e = world.UI().ElementOf(buttonObject);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->quad.Contains(vec2(centre)));
    // The 2 m x 1 m button seen from 10 m away: about 1/5.77 of the 960 px height per metre.
    const float pxPerMetre = 480 / (10 * std::tan(30 * kDegToRad));
    EXPECT_NEAR(e->quad.max.y - e->quad.min.y, 1 * pxPerMetre, 0.5f);

    // Press and release fall into the same step, which has to count as one whole click. The flags
    // are cleared afterwards so that a later step does not see another press.
    auto tap = [&](vec2 at) {
        world.input.pointer.position = UISystem::ScreenToWindow(at, screen);
        world.input.pointer.pressed = world.input.pointer.released = true;
        world.Step(kFrame);
        world.input.pointer.pressed = world.input.pointer.released = false;
    };
    tap(vec2(centre));
    EXPECT_EQ(clicks, 1);
    // pxPerMetre is about 83, while the button reaches only half a metre, about 42 px, up from its
    // centre.
    tap(vec2(centre) + vec2(0, pxPerMetre)); // a metre above: off the button
    EXPECT_EQ(clicks, 1);
}
