// Input through the real SDL event path: events pushed into SDL's queue as the system would
// deliver them, read by the window, fed to the world at the next fixed step.
#include "engine/render/Haptics.h"
#include "engine/ui/Button.h"
#include "game/GameTypes.h"
#include "platform/sdl/DesktopApp.h"
#include "platform/window/WindowTesting.h"

#include <SDL.h>

namespace {

using engine::vec2;
using namespace window_testing;

// Feeds made-up keyboard, mouse and touch events through SDL's own queue and checks what reaches
// the world's input. SetUp loads the test scenes, opens the app in lockstep without sound and runs
// one frame, so a test body starts with a window that has already stepped once. From there a test
// queues events and calls RunFrame, which takes them up before its step, then reads the stick,
// pointer or button. The counter and script members hang on the hook that runs before a step.
class WindowInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        LoadScenes(world, TestDataDir());
        platform::DesktopAppOptions o;
        o.window.quiet = true;
        o.window.dataDir = TestDataDir();
        o.lockstep = true;
        o.audio = false;
        // The script is looked up at each call, so a test can set it long after the window was
        // opened.
        o.window.beforeStep = [this] {
            ++steps;
            if (script) script();
        };
        std::string error;
        ASSERT_TRUE(app.Open(o, error)) << error;
        ASSERT_TRUE(app.RunFrame());
    }
    void TearDown() override {
        // Must come before Close, because glGetError needs a current GL context.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        app.Close();
    }

    static void Key(SDL_Scancode code, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        // SDL copies the event into its queue, so the local may go out of scope at once.
        SDL_PushEvent(&e);
    }
    void Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
    // SDL gives touch positions as fractions of the window: (0.5, 0.7) is pixel (270, 672) at 540
    // x 960. The fixed finger id ties down, motion and up into one touch.
    static void Finger(Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 3;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }

    engine::World world;
    // Declared after the world it refers to, so it is built later and destroyed first.
    platform::DesktopApp app{world};
    int steps = 0;
    std::function<void()> script;
};

TEST_F(WindowInputTest, ArrowsAndWasdWalkTheStick) {
    Key(SDL_SCANCODE_W, true);
    app.RunFrame();
    EXPECT_EQ(world.input.joystick, vec2(0, 1));
    Key(SDL_SCANCODE_RIGHT, true);
    app.RunFrame();
    // Two keys at once still give a stick of length 1: 1 / sqrt(2) = 0.7071 on each axis.
    EXPECT_NEAR(world.input.joystick.x, 0.7071f, 1e-3f);
    EXPECT_NEAR(world.input.joystick.y, 0.7071f, 1e-3f);
    // Three events in one frame: only the keys still held after all of them count, so the stick
    // goes straight to the left.
    Key(SDL_SCANCODE_W, false);
    Key(SDL_SCANCODE_RIGHT, false);
    Key(SDL_SCANCODE_A, true);
    app.RunFrame();
    EXPECT_EQ(world.input.joystick, vec2(-1, 0));
    Key(SDL_SCANCODE_A, false);
    app.RunFrame();
    EXPECT_EQ(world.input.joystick, vec2(0, 0));
}

TEST_F(WindowInputTest, AMouseDragFloatsTheStickWhereItBegan) {
    Mouse(SDL_MOUSEBUTTONDOWN, 270, 650);
    app.RunFrame();
    EXPECT_TRUE(app.Front().Joystick().Active());
    EXPECT_EQ(app.Front().Joystick().Origin(), vec2(270, 650));
    EXPECT_TRUE(world.input.pointer.down);
    EXPECT_EQ(world.input.joystick, vec2(0, 0));
    Mouse(SDL_MOUSEMOTION, 370, 650);
    app.RunFrame();
    EXPECT_GT(world.input.joystick.x, 0.9f);
    EXPECT_NEAR(world.input.joystick.y, 0.0f, 1e-4f);
    // Fifty pixels above the press point. Window rows grow downwards, so the sign of y flips on
    // the way to the stick.
    Mouse(SDL_MOUSEMOTION, 270, 600);
    app.RunFrame();
    EXPECT_GT(world.input.joystick.y, 0.5f) << "dragging up the window pushes the stick forward";
    Mouse(SDL_MOUSEBUTTONUP, 270, 600);
    app.RunFrame();
    EXPECT_FALSE(app.Front().Joystick().Active());
    EXPECT_EQ(world.input.joystick, vec2(0, 0));
    EXPECT_FALSE(world.input.pointer.down);
}

TEST_F(WindowInputTest, ATouchDrivesTheStickToo) {
    Finger(SDL_FINGERDOWN, 0.5f, 0.7f);
    app.RunFrame();
    Finger(SDL_FINGERMOTION, 0.5f, 0.6f);
    app.RunFrame();
    EXPECT_GT(world.input.joystick.y, 0.5f);
    Finger(SDL_FINGERUP, 0.5f, 0.6f);
    app.RunFrame();
    EXPECT_EQ(world.input.joystick, vec2(0, 0));
}

TEST_F(WindowInputTest, APressOnAButtonClicksItAndLeavesTheStickAlone) {
    engine::SceneObject* sound = world.FindObject("UI/Sound");
    ASSERT_NE(sound, nullptr);
    int clicks = 0;
    sound->GetComponent<engine::Button>()->AddListener([&clicks] { ++clicks; });
    // Bottom-right corner: 150 and 170 canvas units in, half a pixel per unit at 540 x 960.
    Mouse(SDL_MOUSEBUTTONDOWN, 540 - 75, 960 - 85);
    app.RunFrame();
    EXPECT_FALSE(app.Front().Joystick().Active());
    Mouse(SDL_MOUSEBUTTONUP, 540 - 75, 960 - 85);
    app.RunFrame();
    EXPECT_EQ(clicks, 1);
    // A quick tap whose press and release arrive between two frames is a click as well.
    Mouse(SDL_MOUSEBUTTONDOWN, 540 - 75, 960 - 85);
    // Both events are read in one frame, and the button is already up at the end of it. Looking
    // only at the final pointer state would miss this tap.
    Mouse(SDL_MOUSEBUTTONUP, 540 - 75, 960 - 85);
    app.RunFrame();
    EXPECT_EQ(clicks, 2);
}

TEST_F(WindowInputTest, AScriptedStickHoldsUntilThePlayerTakesOver) {
    const int before = steps;
    script = [this] {
        // SetUp ran one step, so the four frames below see counts 1 to 4 here, and the stick is
        // written just once, before the second of them.
        if (world.time.frameCount == 2) world.input.joystick = vec2(0.5f, 0.0f);
    };
    for (int i = 0; i < 4; ++i)
        app.RunFrame();
    EXPECT_EQ(steps, before + 4) << "once before every step";
    EXPECT_EQ(world.input.joystick, vec2(0.5f, 0.0f)) << "the player's idle hands leave it alone";
    Key(SDL_SCANCODE_DOWN, true);
    app.RunFrame();
    EXPECT_EQ(world.input.joystick, vec2(0, -1));
    Key(SDL_SCANCODE_DOWN, false);
    app.RunFrame();
    EXPECT_EQ(world.input.joystick, vec2(0, 0)) << "letting go of the keys lets go of the stick";
}

TEST_F(WindowInputTest, HapticPulsesAreTakenEveryFrame) {
    engine::Haptics::Of(world).Pulse(40);
    engine::Haptics::Of(world).Pulse(15);
    app.RunFrame();
    // TakePending empties the list itself, so an empty answer means the frame had already taken
    // both pulses.
    EXPECT_TRUE(engine::Haptics::Of(world).TakePending().empty());
    // Xvfb has nothing that rumbles: the pulses went nowhere, counted.
    EXPECT_EQ(app.HapticsDelivered() + app.HapticsDropped(), 2);
}

} // namespace
