// A post much thinner than a texel of the shadow map still throws an unbroken shadow from its
// foot to the shadow of the board it holds: casters are drawn a little fatter into the map, so a
// thin one cannot fall between the texels, and the floor at its foot lies inside the light's
// depth range, so the shadow is not cut off short of the foot.
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/window/WindowTesting.h"
#include "support/TempDir.h"

#include <cmath>

namespace {

using engine::vec2;
using engine::vec3;
using namespace window_testing;

float Brightness(const Rgb& c) {
    return c.r + c.g + c.b;
}

TEST(ThinCasterTest, AThinPostsShadowRunsUnbrokenFromItsFoot) {
    engine::RegisterEngineTypes();
    engine::World world;
    world.log.enabled = false;
    engine::Camera& cam = AddMainCamera(world, vec3(0, 9, -7));
    const auto grey = AddGreyFloor(world);
    // A post 1.5 cm thick and 1.6 m tall, a board on top (as the hall's signs are built).
    constexpr float kHeight = 1.6f;
    engine::SceneObject& post = world.CreateObject("Post");
    post.SetLocalPosition(vec3(0, kHeight * 0.5f, 0));
    post.SetLocalScale(vec3(0.015f, kHeight, 0.015f));
    post.AddComponent<engine::MeshRenderer>().materials.push_back(grey);
    engine::SceneObject& board = world.CreateObject("Board");
    board.SetLocalPosition(vec3(0, kHeight + 0.25f, 0));
    board.SetLocalScale(vec3(0.9f, 0.5f, 0.06f));
    board.AddComponent<engine::MeshRenderer>().materials.push_back(grey);

    platform::DesktopApp app(world);
    platform::DesktopAppOptions o = TestWindowOptions();
    o.shadows = platform::ShadowMode::Always;
    std::string error;
    ASSERT_TRUE(app.Open(o, error)) << error;
    for (int i = 0; i < 3; ++i)
        app.RunFrame();
    testing_support::TempDir dir;
    const std::string file = dir.File("post.png");
    ASSERT_TRUE(app.SaveScreenshot(file, error)) << error;
    app.Close();
    Picture picture;
    ASSERT_TRUE(picture.Load(file, error)) << error;
    const vec2 screen(static_cast<float>(picture.width), static_cast<float>(picture.height));

    // The sun the scene is lit by (SceneCollector's), and where the post's shadow runs on the
    // floor: from its foot away from the sun, to where its top's shadow falls.
    const vec3 toLight = glm::normalize(vec3(-0.35f, 0.88f, -0.45f));
    auto onScreen = [&](const vec3& world) {
        const vec3 s = cam.WorldToScreenPoint(world, screen);
        return vec2(s.x, static_cast<float>(picture.height - 1) - s.y); // rows from the top
    };
    const vec3 topShadow = vec3(-toLight.x, 0.0f, -toLight.z) * (kHeight / toLight.y);
    const vec2 footPx = onScreen(vec3(0.0f));
    const vec2 topPx = onScreen(topShadow);
    const vec2 litPx = onScreen(vec3(-1.0f, 0.0f, 0.5f)); // open floor on the sun's side
    const float litFloor = Brightness(picture.At(static_cast<int>(litPx.x), static_cast<int>(litPx.y)));
    ASSERT_GT(glm::length(topPx - footPx), 40.0f);
    // Along the line, from a seventh to six sevenths of the way (clear of the foot and of the
    // board's shadow), every step has a dark pixel within two of the line.
    int gaps = 0;
    const int steps = 40;
    for (int i = 0; i <= steps; ++i) {
        const float t = (1.0f + 5.0f * static_cast<float>(i) / steps) / 7.0f;
        const vec2 p = footPx + (topPx - footPx) * t;
        bool dark = false;
        for (int dx = -2; dx <= 2 && !dark; ++dx)
            for (int dy = -2; dy <= 2 && !dark; ++dy)
                dark = Brightness(picture.At(static_cast<int>(p.x) + dx, static_cast<int>(p.y) + dy)) < litFloor * 0.9f;
        if (!dark) ++gaps;
    }
    EXPECT_EQ(gaps, 0) << "the post's shadow is broken at " << gaps << " of " << steps + 1 << " steps";
}

} // namespace
