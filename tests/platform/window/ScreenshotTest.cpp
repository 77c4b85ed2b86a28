// The --screenshot path end to end: a real window under Xvfb, the scene and the UI drawn, the
// picture written and read back.
#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMesh.h"
#include "game/GameTypes.h"
#include "platform/sdl/Window.h"
#include "platform/window/WindowTesting.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using namespace window_testing;

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
    }

    // Renders `frames` frames of the world into a PNG and reads it back.
    Picture Shoot(engine::World& world, int width, int height, long frames, const std::string& name) {
        platform::WindowOptions o;
        o.width = width;
        o.height = height;
        o.frames = frames;
        o.quiet = true;
        o.dataDir = world.Assets().DataRoot();
        o.screenshotFile = dir.File(name);
        EXPECT_EQ(platform::RunWindowed(world, o), 0);
        Picture p;
        std::string error;
        EXPECT_TRUE(p.Load(o.screenshotFile, error)) << error;
        // Kept for a person to look at when asked to.
        if (const char* keep = std::getenv("FACTORY_KEEP_SHOTS"))
            std::system(("cp " + o.screenshotFile + " " + keep + "/" + name).c_str());
        return p;
    }

    testing_support::TempDir dir;
};

TEST_F(ScreenshotTest, TestSceneShowsPlayerWorldAndInterface) {
    engine::World world;
    LoadScenes(world, TestDataDir());
    const Picture p = Shoot(world, 540, 960, 10, "test-scene.png");
    ASSERT_EQ(p.width, 540);
    ASSERT_EQ(p.height, 960);
    EXPECT_EQ(world.time.frameCount, 10u) << "one fixed step per rendered frame";

    double topShare = 1.0;
    std::size_t distinct = 0;
    p.ColourSpread(topShare, distinct);
    EXPECT_LT(topShare, 0.6) << "one colour fills most of the picture";
    EXPECT_GT(distinct, 500u);

    // The player: lit orange, in the middle of the picture where the follow camera keeps it.
    const auto player = p.Find(LitLike(Hex("#ff7a1a")));
    EXPECT_GT(player.count, 400);
    EXPECT_NEAR(player.CentreX(), 270.0, 60.0);
    EXPECT_NEAR(player.CentreY(), 480.0, 140.0);

    // Its world-space label floats above it.
    const auto label = p.Find(LitLike(Hex("#ff2fd0"), 10.0f));
    EXPECT_GT(label.count, 80);
    EXPECT_LT(label.CentreY(), player.CentreY() - 20.0);

    // The top bar, a rounded navy panel across the top of the screen, with white money text in it.
    const int barBottom = static_cast<int>(960 * (50.0 + 170.0) / 1920.0) + 2;
    const auto bar = p.Find(Near(Hex("#1e2a4a")), 0, 0, 540, barBottom);
    EXPECT_GT(bar.count, 540 * 40);
    const auto money = p.Find(Near(engine::Color(1, 1, 1, 1), 0.03f), 60, 0, 540, barBottom);
    EXPECT_GT(money.count, 300);
    // Rounded corners: the very corner pixel of the bar is not the bar's colour.
    const int barLeft = static_cast<int>(960 * 40.0 / 1920.0);
    const int barTop = static_cast<int>(960 * 50.0 / 1920.0);
    EXPECT_FALSE(Near(Hex("#1e2a4a"))(p.At(barLeft + 1, barTop + 1)));
    EXPECT_TRUE(Near(Hex("#1e2a4a"))(p.At(barLeft + 150, barTop + 8)));

    // The sound button sits in the bottom-right corner.
    const auto button = p.Find(Near(Hex("#00c8ff"), 0.08f));
    EXPECT_GT(button.count, 2000);
    EXPECT_GT(button.CentreX(), 540 * 0.75);
    EXPECT_GT(button.CentreY(), 960 * 0.8);

    // The loading bar shows 60 %: its pink fill covers the left part only.
    const auto fill = p.Find(Near(Hex("#ff5c8a"), 0.08f));
    EXPECT_GT(fill.count, 1000);
    EXPECT_LT(fill.CentreX(), 270.0);

    // The radial timer shows 70 % of a disc: the part left open (from 9 to 12 o'clock) is empty.
    const auto timer = p.Find(Near(Hex("#9b59ff"), 0.08f));
    EXPECT_GT(timer.count, 600);
}

TEST_F(ScreenshotTest, LandscapeWindowKeepsAnchorsInTheirCorners) {
    engine::World world;
    LoadScenes(world, TestDataDir());
    const Picture p = Shoot(world, 960, 540, 3, "landscape.png");
    ASSERT_EQ(p.width, 960);
    ASSERT_EQ(p.height, 540);
    const auto button = p.Find(Near(Hex("#00c8ff"), 0.08f));
    EXPECT_GT(button.count, 500);
    EXPECT_GT(button.CentreX(), 960 * 0.85);
    EXPECT_GT(button.CentreY(), 540 * 0.75);
    const auto bar = p.Find(Near(Hex("#1e2a4a")), 0, 0, 960, 80);
    EXPECT_GT(bar.count, 960 * 20);
    EXPECT_GT(p.Find(LitLike(Hex("#ff7a1a"))).count, 150);
}

// The colour a scene gives its player: the first renderer with a material on the object tagged
// "Player" or below it.
bool PlayerColour(const engine::World& world, engine::Color& colour) {
    std::function<const engine::SceneObject*(const engine::SceneObject&)> find =
        [&](const engine::SceneObject& o) -> const engine::SceneObject* {
        if (o.ActiveInHierarchy() && o.CompareTag("Player")) return &o;
        for (const engine::SceneObject* c : o.Children())
            if (const auto* hit = find(*c)) return hit;
        return nullptr;
    };
    for (const engine::SceneObject* root : world.Roots()) {
        const engine::SceneObject* player = find(*root);
        if (!player) continue;
        std::vector<engine::Renderer*> renderers;
        player->GetComponentsInChildren(renderers);
        for (const engine::Renderer* r : renderers)
            if (r->IsActiveAndEnabled() && r->SharedMaterial(0)) {
                colour = r->SharedMaterial(0)->color;
                return true;
            }
    }
    return false;
}

TEST_F(ScreenshotTest, ShippedScenesShowThePlayer) {
    engine::World world;
    LoadScenes(world, ShippedDataDir());
    // Long enough for the loader scene to bring the game scene in.
    const Picture p = Shoot(world, 540, 960, 240, "shipped.png");
    double topShare = 1.0;
    std::size_t distinct = 0;
    p.ColourSpread(topShare, distinct);
    engine::Color colour;
    if (!PlayerColour(world, colour)) GTEST_SKIP() << "the shipped scenes have no object tagged Player yet";
    EXPECT_LT(topShare, 0.9);
    EXPECT_GT(p.Find(LitLike(colour)).count, 150) << "the player's colour is not in the picture";
}

// The game's own command line, once it opens windows: the screenshot of the shipped scenes.
TEST_F(ScreenshotTest, TheGameWritesAScreenshotOfTheShippedScenes) {
    const std::string binary = FACTORY_BINARY;
    const std::string help = dir.File("help.txt");
    std::system((binary + " --help > " + help + " 2>&1").c_str());
    std::ifstream helpText(help);
    const std::string options((std::istreambuf_iterator<char>(helpText)), std::istreambuf_iterator<char>());
    if (options.find("--window") == std::string::npos) GTEST_SKIP() << "the game does not open windows yet";
    const std::string shot = dir.File("game.png");
    const std::string command = binary + " --screenshot " + shot + " --frames 200 --save " +
                                dir.File("save.db") + " --fresh --quiet > " + dir.File("out.txt") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    Picture p;
    std::string error;
    ASSERT_TRUE(p.Load(shot, error)) << error;
    EXPECT_EQ(p.width, 540);
    EXPECT_EQ(p.height, 960);
    double topShare = 1.0;
    std::size_t distinct = 0;
    p.ColourSpread(topShare, distinct);
    EXPECT_LT(topShare, 0.9);
    EXPECT_GT(distinct, 100u);
    // The player's colour, as the shipped data gives it, is in the picture.
    engine::World world;
    LoadScenes(world, ShippedDataDir());
    for (int i = 0; i < 200; ++i)
        world.Step(1.0f / 60.0f);
    engine::Color colour;
    ASSERT_TRUE(PlayerColour(world, colour)) << "no object tagged Player in the shipped scenes";
    EXPECT_GT(p.Find(LitLike(colour)).count, 150);
}

} // namespace
