// Many objects, few draw calls: the renderer draws each mesh kind in one instanced call.
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/window/WindowTesting.h"

namespace {

using engine::vec3;
using engine::vec4;
using namespace window_testing;

TEST(InstancingTest, AThousandBoxesAndTwoHundredBallsTakeAHandfulOfDrawCalls) {
    engine::RegisterEngineTypes();
    engine::World world;
    world.log.enabled = false;
    engine::SceneObject& cam = world.CreateObject("Camera");
    cam.SetPosition(vec3(0, 18, -16));
    cam.LookAt(vec3(0, 0, 0));
    auto& c = cam.AddComponent<engine::Camera>();
    c.isMain = true;
    c.backgroundColor = vec4(0.1f, 0.1f, 0.12f, 1);
    auto red = std::make_shared<engine::Material>();
    red->color = Hex("#e0402a");
    auto blue = std::make_shared<engine::Material>();
    blue->color = Hex("#2a6ae0");
    for (int i = 0; i < 1200; ++i) {
        engine::SceneObject& o = world.CreateObject("Thing");
        // Forty columns by thirty rows: x runs from -9 to 8.55 and z from -9 to 8.4. For example,
        // i = 1000 is column 0, row 25, at x -9 and z 6, so the balls fill the five rows farthest
        // from the camera.
        o.SetLocalPosition(vec3((static_cast<float>(i % 40) - 20.0f) * 0.45f, 0.25f,
                                static_cast<float>(i / 40) * 0.6f - 9.0f));
        o.SetLocalScale(vec3(0.45f));
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.mesh = i < 1000 ? engine::MeshKind::Cube : engine::MeshKind::Sphere;
        // Both colours occur within each mesh kind, so a renderer that split its batches by
        // material would need eight calls and break the limit of four below.
        r.materials.push_back(i % 2 ? red : blue);
    }
    platform::DesktopApp app(world);
    platform::DesktopAppOptions o = TestWindowOptions();
    std::string error;
    ASSERT_TRUE(app.Open(o, error)) << error;
    app.RunFrame();
    app.RunFrame();
    const auto& stats = app.Front().Stats();
    // An object counts once, as drawn or as culled, even though it may go into both the shadow and
    // the lit pass.
    EXPECT_EQ(stats.meshInstances + stats.culled, 1200u);
    EXPECT_GT(stats.meshInstances, 900u);
    // Cubes and spheres, each once into the shadow map and once lit: four calls, whatever the
    // number of objects.
    EXPECT_LE(stats.drawCalls, 4);
    // OpenGL keeps an error until it is read, so this also catches one raised by earlier calls.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    testing_support::TempDir dir;
    ASSERT_TRUE(app.SaveScreenshot(dir.File("many.png"), error)) << error;
    app.Close();
    Picture p;
    ASSERT_TRUE(p.Load(dir.File("many.png"), error)) << error;
    // Both colours must reach the picture: instances sharing one material's colour would pass the
    // call count but fail here.
    EXPECT_GT(p.Find(LitLike(Hex("#e0402a"))).count, 5000);
    EXPECT_GT(p.Find(LitLike(Hex("#2a6ae0"))).count, 5000);
}

} // namespace
