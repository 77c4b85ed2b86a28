// A car of each of the floor's models built stage by stage from its shipped template, drawn by
// the real renderer under Xvfb: the picture of the car's part of the screen must change from
// stage to stage, or a player could not tell how far a car has come. Each stage is first shown
// to stand still (two shots some frames apart are alike to the pixel), so that what differs
// between stages is the fitted parts, not a pop, a puff or a drifting money label caught midway.
// The engine stage shows as its outline going off: the engine pieces vanish into the bay.
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/GameTypes.h"
#include "game/assembly/CarController.h"
#include "game/core/UIManager.h"
#include "game/player/PlayerStackController.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/window/WindowTesting.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace window_testing;

constexpr int kWidth = 540;
constexpr int kHeight = 960;
// Far off the floor, so that nothing of the factory's own motion is in the car's picture.
const engine::vec3 kCarAt(0.0f, 0.0f, -80.0f);
// Long enough for any stage's deliveries, its pop and the landing puffs; a stage that never
// completes fails the test rather than hanging it.
constexpr int kStageFrames = 60 * 12;
// Frames (of 1/60 s each) after a stage before its shots: the last part's landing puff, the car's
// pop and the "+1" money label that drifts up over the car for 1.5 s after each part are over.
constexpr int kSettleFrames = 120;
// The stages as shot: the bare chassis, then after each place's parts are fitted.
const char* const kStageNames[] = {"chassis", "engine", "bodywork", "glass", "tires"};
// Frames between the two shots of one stage.
constexpr int kHoldFrames = 30;

struct CarCase {
    const char* name;
    const char* file;
};

void PrintTo(const CarCase& c, std::ostream* os) {
    *os << c.name;
}

class CarStagesTest : public ::testing::TestWithParam<CarCase> {
protected:
    void SetUp() override {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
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

// How many pixels of the box differ at all between two pictures.
long DifferentPixels(const Picture& a, const Picture& b, int x0, int y0, int x1, int y1) {
    long different = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * a.width + x) * 4;
            if (a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2])
                ++different;
        }
    return different;
}

// Where everything near the car stands and whether it shows, taken with each pair of shots, so
// that a stage that does not hold still names what moved ("nothing" points at the screen-space
// interface or the particles, which are no objects near the car).
struct Pose {
    std::string path;
    engine::mat4 matrix;
    bool shown;
};
void CollectPoses(const engine::SceneObject& o, const engine::vec3& around, std::vector<Pose>& out) {
    if (glm::length(o.Position() - around) < 8.0f)
        out.push_back({o.Path(), o.LocalToWorld(), o.ActiveInHierarchy()});
    for (const engine::SceneObject* child : o.Children())
        CollectPoses(*child, around, out);
}
std::vector<Pose> PosesNear(const engine::World& world, const engine::vec3& around) {
    std::vector<Pose> poses;
    for (const engine::SceneObject* root : world.Roots())
        CollectPoses(*root, around, poses);
    return poses;
}
// The objects that came, went, moved or were shown or hidden between two sets of poses.
std::string Changes(const std::vector<Pose>& before, const std::vector<Pose>& after) {
    std::string out;
    for (const Pose& a : after) {
        const auto b =
            std::find_if(before.begin(), before.end(), [&](const Pose& p) { return p.path == a.path; });
        if (b == before.end())
            out += " +" + a.path;
        else if (b->shown != a.shown || b->matrix != a.matrix)
            out += " ~" + a.path;
    }
    for (const Pose& b : before)
        if (std::none_of(after.begin(), after.end(), [&](const Pose& p) { return p.path == b.path; }))
            out += " -" + b.path;
    return out.empty() ? " nothing" : out;
}

// One delivery stage: the part the station takes and how many the car fits.
struct Delivery {
    const char* part;
    int count;
    CarProgress next;
};

TEST_P(CarStagesTest, EveryStageChangesThePictureOfTheCar) {
    engine::World world;
    LoadScenes(world, ShippedDataDir());
    if (HasFatalFailure()) return;
    std::vector<engine::LoadError> errors;

    platform::DesktopApp app(world);
    platform::DesktopAppOptions options = TestWindowOptions();
    options.window.width = kWidth;
    options.window.height = kHeight;
    options.shadows = platform::ShadowMode::Always;
    std::string error;
    ASSERT_TRUE(app.Open(options, error)) << error;

    // The loader scene hands over to the factory floor, as when the game starts, and its loading
    // screen, drawn over everything, goes a little later.
    auto loading = [&] {
        const Managers::UIManager* ui = Managers::UIManager::Instance();
        const engine::SceneObject* screen = ui ? ui->loadingScreen.Get() : nullptr;
        return !world.FindObject("Player") || (screen && screen->ActiveInHierarchy());
    };
    for (int i = 0; i < 60 * 10 && loading(); ++i)
        app.RunFrame();
    ASSERT_FALSE(loading()) << "the factory floor did not open";

    // The floor's own camera follows the player; this one looks at the car alone, from its side
    // and above, where the wheels and windows show as well as the top of the body.
    if (engine::SceneObject* floorCamera = world.FindObject("Main Camera")) floorCamera->SetActive(false);
    engine::SceneObject& cameraObject = world.CreateObject("CarCamera");
    cameraObject.SetPosition(kCarAt + engine::vec3(7.0f, 4.5f, -3.0f));
    cameraObject.LookAt(kCarAt + engine::vec3(0.0f, 0.4f, 0.0f));
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.isMain = true;

    engine::SceneObject* player = world.FindObject("Player");
    ASSERT_TRUE(player);
    auto* stack = player->GetComponent<PlayerStackController>();
    ASSERT_TRUE(stack);

    engine::SceneObject* carTemplate = world.Assets().LoadTemplate(GetParam().file, errors);
    ASSERT_TRUE(carTemplate) << engine::JoinErrors(errors);
    engine::SceneObject& carObject = world.Instantiate(*carTemplate, kCarAt, engine::kIdentityRotation);
    auto* car = carObject.GetComponent<CarController>();
    ASSERT_TRUE(car);

    // Each stage is shot twice, some frames apart: the car must stand still in its picture before
    // stages are compared, or a difference could be motion rather than a fitted part.
    struct Shot {
        Picture first;
        Picture again;
        std::string changes; // what near the car changed between the two
    };
    std::vector<Shot> shots;
    auto take = [&](const std::string& name, Picture& p) {
        const std::string file = dir.File(std::string(GetParam().name) + "-" + name + ".png");
        ASSERT_TRUE(app.SaveScreenshot(file, error)) << error;
        if (const char* keep = std::getenv("FACTORY_KEEP_SHOTS"))
            std::system(("cp " + file + " " + keep + "/").c_str());
        ASSERT_TRUE(p.Load(file, error)) << error;
    };
    auto shoot = [&](const std::string& stage) {
        for (int i = 0; i < kSettleFrames; ++i)
            app.RunFrame();
        Shot s;
        take(stage, s.first);
        const std::vector<Pose> before = PosesNear(world, kCarAt);
        for (int i = 0; i < kHoldFrames; ++i)
            app.RunFrame();
        take(stage + "-again", s.again);
        s.changes = Changes(before, PosesNear(world, kCarAt));
        shots.push_back(std::move(s));
    };

    // The car's first frame runs before it stands anywhere; then it arrives at the engine place,
    // as its rail mover reports it, and shows its chassis.
    app.RunFrame();
    car->ProgressStartHandler();
    shoot("chassis");
    if (HasFatalFailure()) return;

    // Each later place: the player brings the car's count of finished parts of the place's level
    // and stands in the car's trigger until the car has fitted them and moved on.
    const Delivery deliveries[] = {
        {"templates/engine_part.json", car->_maxEngineCount, CarProgress::progress_2},
        {"templates/body_panel.json", static_cast<int>(car->bodyWorkObjects.size()), CarProgress::progress_3},
        {"templates/glass_part.json", static_cast<int>(car->glassObjects.size()), CarProgress::progress_4},
        {"templates/tire_part.json", static_cast<int>(car->tireObjects.size()), CarProgress::progress_5},
    };
    for (std::size_t stage = 0; stage < std::size(deliveries); ++stage) {
        SCOPED_TRACE(kStageNames[stage + 1]);
        const Delivery& d = deliveries[stage];
        if (stage > 0) car->OpenPartStation(static_cast<FirstSectionItems>(stage + 1));
        engine::SceneObject* part = world.Assets().LoadTemplate(d.part, errors);
        ASSERT_TRUE(part) << engine::JoinErrors(errors);
        ASSERT_GT(d.count, 0);
        for (int i = 0; i < d.count; ++i)
            ASSERT_TRUE(stack->AddItem(world.Instantiate(*part, player), 0.01f));
        for (int i = 0; i < 10; ++i)
            app.RunFrame();
        car->isInTrigger = true;
        car->CheckProgress(stack);
        for (int i = 0; i < kStageFrames && car->_currentCarProgress != d.next; ++i)
            app.RunFrame();
        ASSERT_EQ(car->_currentCarProgress, d.next) << "the car did not finish the stage";
        car->isInTrigger = false;
        shoot(kStageNames[stage + 1]);
        if (HasFatalFailure()) return;
    }
    app.Close();

    // The car's part of the screen: a box round it wider than any of the models in either
    // direction (5 m long, 2 m wide, 2 m tall at most).
    const engine::mat4 viewProjection =
        camera.ProjectionMatrix(static_cast<float>(kWidth) / kHeight) * camera.ViewMatrix();
    int x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
    for (int c = 0; c < 8; ++c) {
        const engine::vec4 p =
            viewProjection * engine::vec4(kCarAt.x + ((c & 1) ? 2.8f : -2.8f), (c & 2) ? 2.2f : 0.0f,
                                          kCarAt.z + ((c & 4) ? 2.8f : -2.8f), 1.0f);
        const int x = static_cast<int>((p.x / p.w * 0.5f + 0.5f) * kWidth);
        const int y = static_cast<int>((0.5f - p.y / p.w * 0.5f) * kHeight);
        x0 = std::max(0, std::min(x0, x));
        x1 = std::min(kWidth, std::max(x1, x));
        y0 = std::max(0, std::min(y0, y));
        y1 = std::min(kHeight, std::max(y1, y));
    }
    ASSERT_GT(x1 - x0, 100);
    ASSERT_GT(y1 - y0, 60);
    // The car holds still in each stage's pair of shots: nothing in its box changes at all.
    for (std::size_t stage = 0; stage < shots.size(); ++stage)
        EXPECT_EQ(DifferentPixels(shots[stage].first, shots[stage].again, x0, y0, x1, y1), 0)
            << "the car moves while it stands at its " << kStageNames[stage]
            << " stage; objects near it that changed:" << shots[stage].changes;
    // Within the box, where the finished car is drawn: everything not of the clear colour, which
    // fills the box's corner.
    const Picture& built = shots.back().first;
    const Rgb clear = built.At(x0, y0);
    int cx0 = x1, cy0 = y1, cx1 = x0, cy1 = y0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb p = built.At(x, y);
            if (std::abs(p.r - clear.r) + std::abs(p.g - clear.g) + std::abs(p.b - clear.b) <= 0.08f)
                continue;
            cx0 = std::min(cx0, x);
            cx1 = std::max(cx1, x + 1);
            cy0 = std::min(cy0, y);
            cy1 = std::max(cy1, y + 1);
        }
    ASSERT_GT(cx1 - cx0, 100) << "the finished car is not drawn";
    ASSERT_GT(cy1 - cy0, 60) << "the finished car is not drawn";
    // Two stages drawn alike differ in no pixel here (each stage holds still, above), so half a
    // percent of the car's box is a clear change: the sedan's small windows, seen from above, are
    // about one percent.
    for (std::size_t stage = 1; stage < shots.size(); ++stage)
        EXPECT_GT(ChangedShare(shots[stage - 1].first, shots[stage].first, cx0, cy0, cx1, cy1), 0.005)
            << "the car at its " << kStageNames[stage] << " stage looks as it did at its "
            << kStageNames[stage - 1] << " stage";
}

INSTANTIATE_TEST_SUITE_P(Models, CarStagesTest,
                         ::testing::Values(CarCase{"Sedan", "templates/car_1.json"},
                                           CarCase{"Hatchback", "templates/car_2.json"},
                                           CarCase{"Pickup", "templates/car_3.json"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
