// Pausing, focus, closing and failures of the desktop window.
#include "engine/render/AudioListener.h"
#include "engine/store/SqliteStore.h"
#include "game/GameTypes.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/sdl/Window.h"
#include "platform/window/WindowTesting.h"

#include <SDL.h>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using namespace window_testing;

// Runs the desktop app through pausing, loss of focus, quitting, start-up work, sound, the overlay
// and failed starts. Some tests drive a DesktopApp frame by frame with events from Push, others
// hand the whole loop to RunWindowed and steer it through its callbacks. Tests about progress play
// a world on a SQLite file and read that file back through a second store, so they see what was
// written and not what the world holds in memory. Pictures are saved while the app is open and can
// be examined after it has closed.
class WindowLifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
    }

    std::unique_ptr<engine::World> SavedWorld() {
        std::string message;
        auto store = engine::SqliteStore::Open(savePath, &message);
        // Only an EXPECT is possible here: gtest's ASSERT macros need a function that returns
        // void.
        EXPECT_TRUE(store) << message;
        engine::WorldOptions o;
        o.store = std::move(store);
        auto world = std::make_unique<engine::World>(std::move(o));
        LoadScenes(*world, TestDataDir());
        return world;
    }

    // What another process would read from the save file now.
    int SavedInt(const std::string& key) {
        std::string message;
        auto store = engine::SqliteStore::Open(savePath, &message);
        // The two fallbacks tell failures apart: -1 when the key is missing, -2 when the file
        // cannot be opened.
        return store ? store->GetInt(key, -1) : -2;
    }

    static platform::DesktopAppOptions Options(bool lockstep) {
        platform::DesktopAppOptions o;
        o.window.quiet = true;
        o.window.dataDir = TestDataDir();
        // With lockstep a frame makes one step, so frame counts can be compared exactly. Without
        // it the steps follow the time that has passed.
        o.lockstep = lockstep;
        o.audio = false;
        return o;
    }

    static void Push(Uint32 type, Uint8 windowEvent = 0, SDL_Scancode key = SDL_SCANCODE_UNKNOWN) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_WINDOWEVENT) {
            e.window.event = windowEvent;
            // Needs an open app, since the id is taken from the window whose GL context is
            // current.
            e.window.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
        }
        if (type == SDL_KEYDOWN) e.key.keysym.scancode = key;
        SDL_PushEvent(&e);
    }

    testing_support::TempDir dir;
    // Its initializer uses dir, so it has to stay declared below it.
    std::string savePath = dir.File("progress.db");
};

TEST_F(WindowLifecycleTest, EscapePausesTheSimulationAndResumesIt) {
    engine::World world;
    LoadScenes(world, TestDataDir());
    platform::DesktopApp app(world);
    std::string error;
    ASSERT_TRUE(app.Open(Options(true), error)) << error;
    app.RunFrame();
    const auto before = world.time.frameCount;
    Push(SDL_KEYDOWN, 0, SDL_SCANCODE_ESCAPE);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(app.RunFrame()) << "a paused game still draws";
    EXPECT_TRUE(app.Front().Paused());
    EXPECT_EQ(world.time.frameCount, before);
    // The pause layer: the game dimmed, a white panel in the middle with dark type on it.
    const std::string shot = dir.File("paused.png");
    ASSERT_TRUE(app.SaveScreenshot(shot, error)) << error;
    Picture p;
    ASSERT_TRUE(p.Load(shot, error)) << error;
    // The box is 340 x 200 = 68000 pixels, so the white panel must fill nearly half of it. The
    // next check searches only the upper half of that box for the dark type.
    EXPECT_GT(p.Find(Near(engine::Color(1, 1, 1, 1), 0.02f), 100, 380, 440, 580).count, 30000);
    EXPECT_GT(p.Find(Near(Hex("#21293f"), 0.12f), 100, 380, 440, 480).count, 500) << "the word Paused";
    if (const char* keep = std::getenv("FACTORY_KEEP_SHOTS"))
        std::system(("cp " + shot + " " + keep).c_str());
    Push(SDL_KEYDOWN, 0, SDL_SCANCODE_ESCAPE);
    app.RunFrame();
    app.RunFrame();
    EXPECT_FALSE(app.Front().Paused());
    // The frame that reads the second Escape already steps, so two frames give two steps, and the
    // time spent paused is not made up.
    EXPECT_EQ(world.time.frameCount, before + 2);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    app.Close();
}

TEST_F(WindowLifecycleTest, LosingFocusPausesAndPutsTheProgressOnDisk) {
    auto world = SavedWorld();
    platform::DesktopApp app(*world);
    std::string error;
    // Steps follow the clock here, so that the delay below would bring new steps if the game were
    // not paused.
    ASSERT_TRUE(app.Open(Options(false), error)) << error;
    app.RunFrame();
    world->Store().SetInt("Score", 41);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
    app.RunFrame();
    EXPECT_TRUE(app.Front().Paused());
    // Read while the app is still open, so the value was written by the pause and not by Close.
    EXPECT_EQ(SavedInt("Score"), 41);
    const auto frames = world->time.frameCount;
    // Time enough for two steps of 1/60 s, had the simulation still been running.
    SDL_Delay(40);
    app.RunFrame();
    EXPECT_EQ(world->time.frameCount, frames);
    app.Close();
}

TEST_F(WindowLifecycleTest, ClosingTheWindowEndsTheRunWithTheProgressSaved) {
    auto world = SavedWorld();
    platform::DesktopApp app(*world);
    std::string error;
    ASSERT_TRUE(app.Open(Options(true), error)) << error;
    EXPECT_TRUE(app.RunFrame());
    world->Store().SetInt("Level", 3);
    Push(SDL_QUIT);
    // The frame that reads the quit event reports the end of the run by returning false.
    EXPECT_FALSE(app.RunFrame());
    app.Close();
    EXPECT_EQ(SavedInt("Level"), 3);
}

TEST_F(WindowLifecycleTest, AStopRequestEndsRunWindowedCleanly) {
    auto world = SavedWorld();
    int asked = 0;
    platform::WindowOptions o;
    o.quiet = true;
    o.dataDir = TestDataDir();
    o.stopRequested = [&] {
        // Runs in the third call, after two calls that returned false. The fifth call is the first
        // to return true, and the count of 5 checked below shows that nobody asks again after
        // that.
        if (asked == 2) world->Store().SetInt("LoopCount", 7);
        return ++asked >= 5;
    };
    EXPECT_EQ(platform::RunWindowed(*world, o), 0);
    EXPECT_EQ(asked, 5);
    // The world and its store are still alive here, so RunWindowed itself must have put the value
    // on disk.
    EXPECT_EQ(SavedInt("LoopCount"), 7);
}

TEST_F(WindowLifecycleTest, TheWorldIsPreparedWhileTheWindowOpens) {
    engine::World world;
    const std::thread::id main = std::this_thread::get_id();
    // Starts as the main thread, and the step count below as -1, so a preparation that never ran
    // fails the checks.
    std::thread::id preparedOn = main;
    long stepsWhilePreparing = -1;
    platform::WindowOptions o;
    o.quiet = true;
    o.dataDir = TestDataDir();
    // The window steps the world by the time that passed: play until it has stepped a few times
    // (or give up after many frames).
    int framesShown = 0;
    // The frame counter goes up only while fewer than 3 steps are done. After 2000 tries the loop
    // ends, and the check on frameCount reports the failure.
    o.stopRequested = [&] { return world.time.frameCount >= 3 || ++framesShown > 2000; };
    o.whileOpening = [&] {
        preparedOn = std::this_thread::get_id();
        stepsWhilePreparing = static_cast<long>(world.time.frameCount);
        LoadScenes(world, TestDataDir());
        // Zero lets the run go on. Another value ends it and becomes its result, as the next test
        // shows.
        return 0;
    };
    EXPECT_EQ(platform::RunWindowed(world, o), 0);
    EXPECT_NE(preparedOn, main);
    EXPECT_EQ(stepsWhilePreparing, 0);
    EXPECT_GE(world.time.frameCount, 3u);  // the prepared world was played
    EXPECT_GT(world.ObjectCount(), 0u);
}

TEST_F(WindowLifecycleTest, AFailedPreparationEndsTheRunWithItsStatusBeforeAnyFrame) {
    engine::World world;
    platform::WindowOptions o;
    o.quiet = true;
    o.dataDir = TestDataDir();
    bool stopAsked = false;
    // The assignment records the call and also returns true, so a run that wrongly got this far
    // would stop instead of looping on.
    o.stopRequested = [&] { return stopAsked = true; };
    // Differs from 0 for success and from the 1 that a missing font gives, so the status can only
    // have come from here.
    o.whileOpening = [] { return 2; };
    EXPECT_EQ(platform::RunWindowed(world, o), 2);
    EXPECT_FALSE(stopAsked);
    EXPECT_EQ(world.time.frameCount, 0u);
}

TEST_F(WindowLifecycleTest, TheSoundSwitchFollowsTheListener) {
    engine::World world;
    LoadScenes(world, TestDataDir());
    platform::DesktopApp app(world);
    std::string error;
    ASSERT_TRUE(app.Open(Options(true), error)) << error;
    app.RunFrame();
    // True although the options open no sound device: the switch follows the listener, not the
    // device.
    EXPECT_TRUE(app.SoundOn());
    auto* listener = world.FindObject("Main Camera")->GetComponent<engine::AudioListener>();
    ASSERT_NE(listener, nullptr);
    listener->SetEnabled(false);
    app.RunFrame();
    EXPECT_FALSE(app.SoundOn());
    listener->SetEnabled(true);
    app.RunFrame();
    EXPECT_TRUE(app.SoundOn());
    app.Close();
}

TEST_F(WindowLifecycleTest, TheDesktopCoreContextDrawsTheSameScene) {
    engine::World world;
    LoadScenes(world, TestDataDir());
    platform::DesktopApp app(world);
    auto o = Options(true);
    o.desktopCoreFirst = true;
    std::string error;
    ASSERT_TRUE(app.Open(o, error)) << error;
    // Makes sure the core context was really used, as the picture alone would not show which
    // context drew it.
    EXPECT_TRUE(app.UsesDesktopCore());
    for (int i = 0; i < 3; ++i)
        app.RunFrame();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const std::string shot = dir.File("core.png");
    ASSERT_TRUE(app.SaveScreenshot(shot, error)) << error;
    app.Close();
    Picture p;
    ASSERT_TRUE(p.Load(shot, error)) << error;
    EXPECT_GT(p.Find(LitLike(Hex("#ff7a1a"))).count, 400);
    EXPECT_GT(p.Find(Near(Hex("#00c8ff"), 0.08f)).count, 2000);
}

TEST_F(WindowLifecycleTest, TheDeveloperOverlayOpensOnF1AndDrawsOverTheGame) {
    engine::World world;
    LoadScenes(world, TestDataDir());
    platform::DesktopApp app(world);
    std::string error;
    ASSERT_TRUE(app.Open(Options(true), error)) << error;
    for (int i = 0; i < 3; ++i)
        app.RunFrame();
    // Taken before F1 is pressed, as the picture to compare the overlay with.
    ASSERT_TRUE(app.SaveScreenshot(dir.File("plain.png"), error)) << error;
    EXPECT_FALSE(app.OverlayVisible());
    Push(SDL_KEYDOWN, 0, SDL_SCANCODE_F1);
    for (int i = 0; i < 3; ++i)
        app.RunFrame();
    EXPECT_TRUE(app.OverlayVisible());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    ASSERT_TRUE(app.SaveScreenshot(dir.File("overlay.png"), error)) << error;
    app.Close();
    if (const char* keep = std::getenv("FACTORY_KEEP_SHOTS"))
        std::system(("cp " + dir.File("overlay.png") + " " + keep).c_str());
    Picture plain;
    Picture overlay;
    ASSERT_TRUE(plain.Load(dir.File("plain.png"), error)) << error;
    ASSERT_TRUE(overlay.Load(dir.File("overlay.png"), error)) << error;
    // Its frame window sits in the top-left corner, over the top bar.
    long changed = 0;
    for (int y = 10; y < 100; ++y)
        for (int x = 10; x < 300; ++x) {
            const Rgb a = plain.At(x, y);
            const Rgb b = overlay.At(x, y);
            // The comparison adds 0 or 1. A pixel counts when its three channel differences sum to
            // more than 0.1, about 25 of 255 levels, so slight changes between the two shots are
            // ignored.
            changed += std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 0.1f;
        }
    // The area compared is 290 x 90 = 26100 pixels, so about a fifth of it has to change.
    EXPECT_GT(changed, 5000);
}

TEST_F(WindowLifecycleTest, AMissingFontOrAnUnwritableScreenshotIsAnErrorWithAMessage) {
    engine::World world;
    LoadScenes(world, TestDataDir());
    platform::WindowOptions o;
    o.quiet = true;
    o.fontFile = "/nonexistent/font.ttf";
    o.screenshotFile = dir.File("never.png");
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::RunWindowed(world, o), 1);
    // The run is quiet, yet the error must still reach stderr and name the font path.
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("/nonexistent/font.ttf"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(o.screenshotFile));

    // Removes the first cause of failure, so that the second run can fail only on the picture.
    o.fontFile.clear();
    // The folders do not exist inside the temporary directory, so the file cannot be created
    // there.
    o.screenshotFile = dir.File("no/such/folder/shot.png");
    testing::internal::CaptureStderr();
    EXPECT_EQ(platform::RunWindowed(world, o), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no/such/folder/shot.png"), std::string::npos);
}

} // namespace
