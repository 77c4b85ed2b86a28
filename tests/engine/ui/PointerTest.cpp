/*
 * Follows one pointer gesture, and separately the joystick input, from the world's input to the
 * components that react. A logging handler turns its callbacks into strings, so a single
 * comparison checks their order and their values. The joystick test writes the input directly,
 * steps a frame, and reads the direction back from the component and its knob.
 */
#include "UIFixture.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/PointerHandler.h"

#include <string>
#include <vector>

using namespace engine;
using ui_testing::kFrame;

namespace {

// Positions are logged for down and up, but the delta for a drag. Only x is kept, cut to a whole
// number, so the gestures here move horizontally.
struct PointerLog : PointerHandler {
    std::vector<std::string> events;
    void OnPointerDown(const PointerEvent& e) override {
        events.push_back("down " + std::to_string(static_cast<int>(e.position.x)));
    }
    void OnDrag(const PointerEvent& e) override {
        events.push_back("drag " + std::to_string(static_cast<int>(e.delta.x)));
    }
    void OnPointerUp(const PointerEvent& e) override {
        events.push_back("up " + std::to_string(static_cast<int>(e.position.x)));
    }
};

using PointerTest = ui_testing::UITest;
using JoystickTest = ui_testing::UITest;

} // namespace

TEST_F(PointerTest, HandlerGetsDownDragsPastTheThresholdAndUp) {
    Canvas& canvas = MakeCanvas();
    RectTransform& debugButton = MakeRect(canvas.Owner(), "Debug", vec2(0), vec2(200, 200));
    auto& log = debugButton.Owner().AddComponent<PointerLog>();
    // The press lands on a child picture: the nearest handler above it answers.
    RectTransform& icon = MakeRect(debugButton.Owner(), "Icon", vec2(0), vec2(100, 100));
    icon.Owner().AddComponent<Image>();

    Press(vec2(540, 960));
    Hold(vec2(545, 960)); // 5 px: not yet a drag
    Hold(vec2(560, 960)); // 20 px from the press: the drag begins, with all the way so far
    Hold(vec2(600, 960));
    // The pointer is 300 pixels further on than at the last hold, so the release first delivers
    // that movement as a drag and then the up.
    Release(vec2(900, 960)); // released far outside: the handler still hears it
    EXPECT_EQ(log.events, (std::vector<std::string>{"down 540", "drag 20", "drag 40", "drag 300", "up 900"}));
}

TEST_F(PointerTest, PressOutsideReachesNoHandler) {
    Canvas& canvas = MakeCanvas();
    auto& log = MakeRect(canvas.Owner(), "Debug", vec2(0), vec2(200, 200)).Owner().AddComponent<PointerLog>();
    // The handler covers x 440 to 640. The press misses it, and moving onto it while held does not
    // make it the target.
    Press(vec2(100, 100));
    Hold(vec2(540, 960));
    Release(vec2(540, 960));
    // The tap now lands on the rectangle, but its handler is disabled, so the log stays empty.
    log.SetEnabled(false);
    Tap(vec2(540, 960));
    EXPECT_TRUE(log.events.empty());
}

TEST_F(JoystickTest, HoldsThisFramesInputClampedAndShowsTheKnob) {
    Canvas& canvas = MakeCanvas();
    RectTransform& pad = MakeRect(canvas.Owner(), "Joystick", vec2(0, -600), vec2(300, 300));
    RectTransform& knob = MakeRect(pad.Owner(), "Knob", vec2(0), vec2(120, 120));
    auto& stick = pad.Owner().AddComponent<Joystick>();
    stick.handle = Ref<RectTransform>(&knob);
    stick.handleRange = 100;

    world.input.joystick = vec2(0.5f, 2.0f);
    world.Step(kFrame);
    // Each axis is clamped separately: (0.5, 2) becomes (0.5, 1) and is not rescaled to unit
    // length. The knob sits at that direction times handleRange, (50, 100).
    EXPECT_FLOAT_EQ(stick.Horizontal(), 0.5f);
    EXPECT_FLOAT_EQ(stick.Vertical(), 1.0f);
    EXPECT_EQ(knob.AnchoredPosition(), vec2(50, 100));

    world.input.joystick = vec2(-1, 0);
    world.Step(kFrame);
    EXPECT_EQ(stick.Direction(), vec2(-1, 0));

    pad.Owner().SetActive(false);
    // Read before the next step: deactivating the pad clears the direction at once.
    EXPECT_EQ(stick.Direction(), vec2(0));
    world.input.joystick = vec2(1, 1);
    world.Step(kFrame);
    EXPECT_EQ(stick.Direction(), vec2(0)); // switched off, it hears nothing
    pad.Owner().SetActive(true);
    // The input is still (1, 1) from before; the reactivated stick needs a frame to pick it up.
    world.Step(kFrame);
    EXPECT_EQ(stick.Direction(), vec2(1, 1));
}
