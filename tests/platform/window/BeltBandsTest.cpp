// A belt's bands run with its material's texture offset whether or not shadows are drawn: the
// renderer drops shadows on slow machines, and a belt that stopped moving there would look broken.
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/ModelMesh.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/window/WindowTesting.h"
#include <cmath>

#include <memory>

namespace {

using engine::vec2;
using engine::vec3;
using engine::vec4;
using namespace window_testing;

class BeltBandsTest : public testing::TestWithParam<platform::ShadowMode> {};

TEST_P(BeltBandsTest, MovingTheTextureOffsetMovesTheBands) {
    engine::RegisterEngineTypes();
    engine::World world;
    world.log.enabled = false;
    engine::SceneObject& cam = world.CreateObject("Camera");
    cam.SetPosition(vec3(0, 6, -0.01f));
    cam.LookAt(vec3(0, 0, 0));
    cam.AddComponent<engine::Camera>().isMain = true;

    auto model = std::make_shared<engine::Model>();
    model->slots = {{"belt", vec4(0.6f, 0.6f, 0.6f, 1)}};
    model->parts = {engine::ModelPart{}};
    model->scrollAxis = 2; // the bands run along the belt's length (z)
    std::string error;
    ASSERT_TRUE(engine::BuildModelMesh(model->parts, model->mesh, error)) << error;
    engine::SceneObject& belt = world.CreateObject("Belt");
    belt.SetLocalScale(vec3(1.5f, 0.2f, 4.0f));
    auto& r = belt.AddComponent<engine::MeshRenderer>();
    r.mesh = engine::MeshKind::Named;
    r.model = model;
    auto material = std::make_shared<engine::Material>();
    material->color = Hex("#a0a0a0");
    material->mainTextureScale = vec2(3, 1); // three repeats along the scroll axis
    r.materials.push_back(material);

    platform::DesktopApp app(world);
    platform::DesktopAppOptions o = TestWindowOptions();
    o.shadows = GetParam();
    ASSERT_TRUE(app.Open(o, error)) << error;
    testing_support::TempDir dir;
    Picture pictures[2];
    for (int i = 0; i < 2; ++i) {
        // Half a period of the bands: every light band of the first picture is a dark one in the
        // second.
        material->mainTextureOffset = vec2(0.25f * static_cast<float>(i), 0);
        app.RunFrame();
        const std::string file = dir.File("belt" + std::to_string(i) + ".png");
        ASSERT_TRUE(app.SaveScreenshot(file, error)) << error;
        ASSERT_TRUE(pictures[i].Load(file, error)) << error;
    }
    app.Close();
    // Along the belt's middle column the two pictures differ where the bands lie.
    const int x = pictures[0].width / 2;
    int differing = 0;
    for (int y = pictures[0].height / 4; y < pictures[0].height * 3 / 4; ++y) {
        const Rgb a = pictures[0].At(x, y);
        const Rgb b = pictures[1].At(x, y);
        if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 0.1f) ++differing;
    }
    EXPECT_GT(differing, pictures[0].height / 8) << "the bands did not move";
}

INSTANTIATE_TEST_SUITE_P(Shadows, BeltBandsTest,
                         testing::Values(platform::ShadowMode::Always, platform::ShadowMode::Never), ShadowModeName);

} // namespace
