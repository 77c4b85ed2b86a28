// A car body's "fill" material shows how far the car has come: the body is drawn in its colour
// up to the material's "_FillLine" (a fraction of the body's own height) and pale above it, so
// raising the line turns a band of the body from pale to coloured.
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/ModelMesh.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/window/WindowTesting.h"

#include <memory>
#include <string>

namespace {

using engine::vec3;
using engine::vec4;
using namespace window_testing;

class FillLineTest : public testing::TestWithParam<platform::ShadowMode> {};

// The rows of one screen column through the body: how many show the body at all, and how many of
// those are in its full colour.
struct ColumnShare {
    int body = 0;
    int coloured = 0;
    int top = -1;    // the body's first row from the top
    int bottom = -1; // and its last
    double Coloured() const { return body ? static_cast<double>(coloured) / body : 0.0; }
};

TEST_P(FillLineTest, RaisingTheLineColoursTheBodyUpToIt) {
    engine::RegisterEngineTypes();
    engine::World world;
    world.log.enabled = false;
    engine::Camera& camera = AddMainCamera(world, vec3(0, 0, -6));
    camera.backgroundColor = vec4(0.1f, 0.3f, 0.1f, 1.0f);

    // A unit box standing on its origin (local height 0 to 1), seen face on, 2 m tall from
    // y -1 to 1: the line's height on the screen is proportional to its fraction.
    auto model = std::make_shared<engine::Model>();
    model->slots = {{"paint", vec4(0.8f, 0.1f, 0.1f, 1)}};
    engine::ModelPart part;
    part.position = vec3(0, 0.5f, 0);
    model->parts = {part};
    std::string error;
    ASSERT_TRUE(engine::BuildModelMesh(model->parts, model->mesh, error)) << error;
    engine::SceneObject& body = world.CreateObject("Body");
    body.SetPosition(vec3(0, -1, 0));
    body.SetLocalScale(vec3(2, 2, 2));
    auto& r = body.AddComponent<engine::MeshRenderer>();
    r.mesh = engine::MeshKind::Named;
    r.model = model;
    auto material = std::make_shared<engine::Material>();
    material->shader = "fill";
    material->color = Hex("#d42020");
    r.materials.push_back(material);

    platform::DesktopApp app(world);
    platform::DesktopAppOptions o = TestWindowOptions();
    o.shadows = GetParam();
    ASSERT_TRUE(app.Open(o, error)) << error;
    testing_support::TempDir dir;
    const float lines[2] = {0.45f, 0.645f};
    Picture pictures[2];
    for (int i = 0; i < 2; ++i) {
        material->SetFloat("_FillLine", lines[i]);
        app.RunFrame();
        const std::string file = dir.File("fill" + std::to_string(i) + ".png");
        ASSERT_TRUE(app.SaveScreenshot(file, error)) << error;
        ASSERT_TRUE(pictures[i].Load(file, error)) << error;
    }
    app.Close();

    // The body is reddish against the green background, coloured or pale; only its full colour
    // is saturated.
    const auto coloured = LitLike(material->color);
    auto column = [&](const Picture& p) {
        ColumnShare s;
        const int x = p.width / 2;
        for (int y = 0; y < p.height; ++y) {
            const Rgb c = p.At(x, y);
            if (c.r < c.g + 0.1f) continue;
            ++s.body;
            if (coloured(c)) ++s.coloured;
            if (s.top < 0) s.top = y;
            s.bottom = y;
        }
        return s;
    };
    const ColumnShare low = column(pictures[0]);
    const ColumnShare high = column(pictures[1]);
    ASSERT_GT(low.body, pictures[0].height / 5) << "the body is not in view";
    EXPECT_EQ(low.body, high.body) << "the body's outline changed with its fill line";
    EXPECT_NEAR(low.Coloured(), 0.45, 0.05);
    EXPECT_NEAR(high.Coloured(), 0.645, 0.05);

    // Row by row: the bottom stays coloured, the band between the lines turns from pale to
    // coloured, and the top stays pale.
    auto rowAt = [&](double fraction) {
        return static_cast<int>(low.bottom - fraction * (low.bottom - low.top));
    };
    const int x = pictures[0].width / 2;
    struct Row {
        double fraction;
        bool colouredLow;
        bool colouredHigh;
    };
    for (const Row& row : {Row{0.2, true, true}, Row{0.55, false, true}, Row{0.85, false, false}}) {
        SCOPED_TRACE("at " + std::to_string(row.fraction) + " of the body's height");
        const int y = rowAt(row.fraction);
        EXPECT_EQ(coloured(pictures[0].At(x, y)), row.colouredLow);
        EXPECT_EQ(coloured(pictures[1].At(x, y)), row.colouredHigh);
    }
    // The ghost is paler than the colour, not darker or another hue.
    const Rgb ghost = pictures[0].At(x, rowAt(0.85));
    const Rgb full = pictures[0].At(x, rowAt(0.2));
    EXPECT_GT(ghost.g, full.g + 0.2f);
    EXPECT_GT(ghost.r, ghost.g);
}

INSTANTIATE_TEST_SUITE_P(Shadows, FillLineTest,
                         testing::Values(platform::ShadowMode::Always, platform::ShadowMode::Never), ShadowModeName);

} // namespace
