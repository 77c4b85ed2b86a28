// A car at each stage of its assembly, drawn by the real renderer under Xvfb: the picture of the
// car's part of the screen must change from stage to stage, or a player could not tell how far
// a car has come.
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/window/WindowTesting.h"

#include <cstdlib>
#include <ostream>

namespace {

using namespace window_testing;

constexpr int kWidth = 540;
constexpr int kHeight = 960;

// The stage pieces in the order the rail fits them: the chassis comes in on its own, then the
// engine, the body panels (shown see-through before they are fitted), the windows, the wheels.
const char* const kPieces[] = {"chassis", "engine", "body", "windows", "wheels"};
constexpr int kStages = 6; // chassis, + engine, + body preview, body fitted, + windows, + wheels

struct CarCase {
    const char* name;
    int model;
};

void PrintTo(const CarCase& c, std::ostream* os) { *os << c.name; }

class CarStagesTest : public ::testing::TestWithParam<CarCase> {
protected:
    void SetUp() override { engine::RegisterEngineTypes(); }

    std::shared_ptr<engine::Material> Material(const char* hex, float alpha = 1.0f) {
        auto m = std::make_shared<engine::Material>();
        m->color = Hex(hex);
        m->color.w = alpha;
        return m;
    }

    testing_support::TempDir dir;
};

// How much of the box differs between two pictures, as a share of its pixels.
double ChangedShare(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
    long changed = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb p = a.At(x, y);
            const Rgb q = b.At(x, y);
            if (std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 0.08f) ++changed;
        }
    return static_cast<double>(changed) / static_cast<double>((x1 - x0) * (y1 - y0));
}

TEST_P(CarStagesTest, EveryStageChangesThePictureOfTheCar) {
    engine::World world;
    world.log.enabled = false;
    world.Assets().SetDataRoot(ShippedDataDir());

    engine::SceneObject& floor = world.CreateObject("Floor");
    auto& floorMesh = floor.AddComponent<engine::MeshRenderer>();
    floorMesh.mesh = engine::MeshKind::Plane;
    floorMesh.materials.push_back(Material("#d7dbe2"));

    // The game's view: from behind and above, the car crossing the screen along its rail.
    engine::SceneObject& cameraObject = world.CreateObject("Camera");
    cameraObject.SetPosition(engine::vec3(0.0f, 7.5f, -6.5f));
    cameraObject.LookAt(engine::vec3(0.0f, 0.4f, 0.0f));
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.isMain = true;

    engine::SceneObject& car = world.CreateObject("Car");
    car.SetLocalEulerAngles(engine::vec3(0.0f, 90.0f, 0.0f));
    std::vector<engine::SceneObject*> pieces;
    std::vector<engine::LoadError> errors;
    const auto paint = Material("#d83a3a");
    const auto preview = Material("#7fd0ff", 0.35f);
    for (const char* piece : kPieces) {
        const std::string file = "models/car_" + std::to_string(GetParam().model) + "_" + piece + ".json";
        auto model = world.Assets().Load<engine::Model>(file, errors);
        ASSERT_TRUE(model) << engine::JoinErrors(errors);
        engine::SceneObject& o = world.CreateObject(piece, &car);
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.mesh = engine::MeshKind::Named;
        r.model = model;
        if (std::string(piece) == "body") r.materials.push_back(paint);
        o.SetActive(false);
        pieces.push_back(&o);
    }

    platform::DesktopApp app(world);
    platform::DesktopAppOptions options = TestWindowOptions();
    options.window.width = kWidth;
    options.window.height = kHeight;
    options.shadows = platform::ShadowMode::Always;
    std::string error;
    ASSERT_TRUE(app.Open(options, error)) << error;

    auto body = pieces[2]->GetComponent<engine::MeshRenderer>();
    std::vector<Picture> shots;
    for (int stage = 0; stage < kStages; ++stage) {
        // Stage 2 shows the body as its see-through preview; from stage 3 it is fitted.
        const int shown = stage <= 2 ? stage : stage - 1;
        for (int i = 0; i < 5; ++i)
            pieces[static_cast<std::size_t>(i)]->SetActive(i <= shown);
        body->materials[0] = stage == 2 ? preview : paint;
        app.RunFrame();
        app.RunFrame();
        const std::string file = dir.File(std::string(GetParam().name) + "-stage" + std::to_string(stage) + ".png");
        ASSERT_TRUE(app.SaveScreenshot(file, error)) << error;
        if (const char* keep = std::getenv("FACTORY_KEEP_SHOTS"))
            std::system(("cp " + file + " " + keep + "/").c_str());
        Picture p;
        ASSERT_TRUE(p.Load(file, error)) << error;
        shots.push_back(p);
    }
    app.Close();

    // The car's part of the screen: where its box (5 m long, 2 m wide, 2 m tall) is drawn.
    const engine::mat4 viewProjection =
        camera.ProjectionMatrix(static_cast<float>(kWidth) / kHeight) * camera.ViewMatrix();
    int x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
    for (int c = 0; c < 8; ++c) {
        const engine::vec4 p = viewProjection * engine::vec4((c & 1) ? 2.6f : -2.6f, (c & 2) ? 2.0f : 0.0f,
                                                             (c & 4) ? 1.1f : -1.1f, 1.0f);
        const int x = static_cast<int>((p.x / p.w * 0.5f + 0.5f) * kWidth);
        const int y = static_cast<int>((0.5f - p.y / p.w * 0.5f) * kHeight);
        x0 = std::max(0, std::min(x0, x));
        x1 = std::min(kWidth, std::max(x1, x));
        y0 = std::max(0, std::min(y0, y));
        y1 = std::min(kHeight, std::max(y1, y));
    }
    ASSERT_GT(x1 - x0, 100);
    ASSERT_GT(y1 - y0, 60);
    for (int stage = 1; stage < kStages; ++stage)
        EXPECT_GT(ChangedShare(shots[static_cast<std::size_t>(stage - 1)], shots[static_cast<std::size_t>(stage)],
                               x0, y0, x1, y1),
                  0.01)
            << "stage " << stage << " looks like stage " << stage - 1;
    // And the finished car is painted: its colour covers a good part of its box.
    EXPECT_GT(shots.back().Find(LitLike(Hex("#d83a3a")), x0, y0, x1, y1).count, (x1 - x0) * (y1 - y0) / 20);
}

INSTANTIATE_TEST_SUITE_P(Models, CarStagesTest,
                         ::testing::Values(CarCase{"Sedan", 1}, CarCase{"Hatchback", 2}, CarCase{"Pickup", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
