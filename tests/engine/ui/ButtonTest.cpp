/*
 * Checks who gets a click when buttons, labels and canvases overlap, and what a click then runs.
 * The pointer tests send screen points through helpers such as Tap, Press, Hold and Release; the
 * scripted ones go through ClickButton or Invoke and skip hit testing. Both routes end in the
 * counters that MakeButton was handed, or in listeners the test adds itself. Table-driven tests
 * build a new world for every row, because a row changes its world and must not affect the next
 * one.
 */
#include "UIFixture.h"
#include "engine/data/CallList.h"
#include "engine/data/Fields.h"

#include <functional>
#include <vector>

using namespace engine;
using ui_testing::UITest;
using ui_testing::UIWorld;
using CanvasOrderTest = UITest;
using ButtonLabelTest = UITest;

namespace {

// With the canvas centre at x 540, the back button spans x 340 to 740 and the front one, shifted
// by 100, spans 440 to 840. So 600 lies in both, and 380 lies left of the front button's edge.
const vec2 kOverlap(600, 960);  // inside both buttons
const vec2 kBackOnly(380, 960); // left part of the back button
const vec2 kNowhere(100, 100);

// Two overlapping buttons on one canvas; the front one is the later sibling, drawn on top.
// The window is the reference size, so the canvas centre is the screen point (540, 960).
struct TwoButtons : UIWorld {
    int backClicks = 0;
    int frontClicks = 0;
    // Members are initialised in declaration order: the counters come first because the buttons
    // take their addresses, and the canvas comes before the buttons because they are created under
    // its owner.
    Canvas& canvas = MakeCanvas();
    Button& back = MakeButton(canvas.Owner(), "Back", vec2(0, 0), vec2(400, 400), &backClicks);
    Button& front = MakeButton(canvas.Owner(), "Front", vec2(100, 0), vec2(400, 400), &frontClicks);
};

struct ButtonTest : ::testing::Test, TwoButtons {};

} // namespace

TEST_F(ButtonTest, ClickGoesToTheFrontButtonOnly) {
    Tap(kOverlap);
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0);
    Tap(kBackOnly);
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 1);
    Tap(kNowhere);
    EXPECT_EQ(frontClicks + backClicks, 2);
}

struct FrontStateCase {
    const char* name;
    std::function<void(Button&)> change;
    // Expected counts after one tap at kOverlap. Both at 0 means the front button blocked the tap
    // without reacting to it; 0 and 1 means it no longer covers the back one.
    int frontClicks;
    int backClicks;
};

TEST_F(ButtonTest, FrontButtonStateDecidesWhoGetsTheClick) {
    const std::vector<FrontStateCase> cases = {
        {"interactable", [](Button&) {}, 1, 0},
        // A button that cannot be clicked is still in front: the one behind gets nothing.
        {"not interactable", [](Button& b) { b.interactable = false; }, 0, 0},
        {"disabled, its image still covers", [](Button& b) { b.SetEnabled(false); }, 0, 0},
        {"object inactive", [](Button& b) { b.Owner().SetActive(false); }, 0, 1},
        {"image not a target, button still is",
         [](Button& b) { b.Owner().GetComponent<Image>()->raycastTarget = false; }, 1, 0},
        {"scaled to nothing", [](Button& b) { b.Owner().SetLocalScale(vec3(0.0f)); }, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shadows the fixture's own pair of buttons on purpose: the change and the tap both act on
        // this row's world.
        TwoButtons t;
        c.change(t.front);
        t.Tap(kOverlap);
        EXPECT_EQ(t.frontClicks, c.frontClicks);
        EXPECT_EQ(t.backClicks, c.backClicks);
    }
}

// Three mismatched pairs come first: front to back, back to front, and empty space to front. None
// may count, so neither the pressed nor the released button alone is enough for a click.
TEST_F(ButtonTest, PressAndReleaseMustBeOnTheSameButton) {
    Press(kOverlap);
    Release(kBackOnly);
    Press(kBackOnly);
    Release(kOverlap);
    Press(kNowhere);
    Release(kOverlap);
    EXPECT_EQ(frontClicks, 0);
    EXPECT_EQ(backClicks, 0);

    // Wandering while held is fine as long as the release is back on the pressed button.
    Press(kOverlap);
    Hold(vec2(700, 1000));
    // This point is outside both buttons. The release that follows is 20 pixels from the press on
    // each axis, so what has to match is the button, not the point.
    Hold(vec2(20, 20));
    Release(vec2(620, 980));
    EXPECT_EQ(frontClicks, 1);
}

TEST_F(ButtonTest, ButtonMadeNonInteractableWhileHeldGetsNoClick) {
    Press(kOverlap);
    // The press was made while the button was still interactable, so the zero below holds only if
    // the flag counts at release too.
    front.interactable = false;
    Release(kOverlap);
    EXPECT_EQ(frontClicks, 0);
}

TEST_F(ButtonTest, TapWithinOneFrameClicks) {
    PointAt(kOverlap);
    // Both edges are set before a single step, as when a quick tap starts and ends between two
    // frames. Handling just one edge per frame would lose the click.
    world.input.pointer.pressed = true;
    world.input.pointer.released = true;
    world.Step(ui_testing::kFrame);
    EXPECT_EQ(frontClicks, 1);
}

TEST_F(ButtonTest, ScriptedClickReachesOnlyButtonsAPlayerCouldPress) {
    struct Case {
        const char* name;
        // Takes the whole set rather than one button, since two rows change the canvas or its
        // object instead of the button.
        std::function<void(TwoButtons&)> change;
        bool delivered;
    };
    const std::vector<Case> cases = {
        {"active and interactable", [](TwoButtons&) {}, true},
        {"not interactable", [](TwoButtons& t) { t.front.interactable = false; }, false},
        {"disabled", [](TwoButtons& t) { t.front.SetEnabled(false); }, false},
        {"object inactive", [](TwoButtons& t) { t.front.Owner().SetActive(false); }, false},
        {"parent inactive", [](TwoButtons& t) { t.canvas.Owner().SetActive(false); }, false},
        {"canvas disabled", [](TwoButtons& t) { t.canvas.SetEnabled(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwoButtons t;
        c.change(t);
        // The return value and the counter are checked against the same flag, so ClickButton can
        // neither report a click that did not arrive nor deliver one it denies.
        EXPECT_EQ(t.world.UI().ClickButton(t.front.Owner()), c.delivered);
        EXPECT_EQ(t.frontClicks, c.delivered ? 1 : 0);
    }
    // An object without a Button is refused with false.
    SceneObject& plain = world.CreateObject("NoButton");
    EXPECT_FALSE(world.UI().ClickButton(plain));
}

TEST_F(ButtonTest, SceneCallsRunBeforeListenersInOrderAdded) {
    SceneObject& target = world.CreateObject("Target");
    Call call;
    call.object = Ref<SceneObject>(&target);
    // The loop variable has to be a reference: its address is kept in the call after the loop, and
    // the address of a loop copy would dangle by then.
    for (const auto& m : SceneObjectMethods())
        if (m.name == "SetActive") call.method = &m;
    call.arg.kind = CallArg::Kind::Bool;
    call.arg.b = false;
    front.onClick.calls.push_back(call);

    std::vector<std::string> order;
    // Clears the listeners but leaves onClick.calls alone, so the scene call added above still
    // runs.
    front.RemoveAllListeners();
    front.AddListener(
        [&] { order.push_back(target.ActiveSelf() ? "first:target active" : "first:target off"); });
    front.AddListener([&] { order.push_back("second"); });
    // The target is still active here. The first listener can record "target off" only if the
    // scene call has already switched it off.
    ASSERT_TRUE(world.UI().ClickButton(front.Owner()));
    EXPECT_EQ(order, (std::vector<std::string>{"first:target off", "second"}));
}

TEST_F(ButtonTest, RemovedAndOwnerlessListenersAreNotCalled) {
    int kept = 0;
    int removed = 0;
    int owned = 0;
    front.RemoveAllListeners();
    // Declared before the first listener, which captures it by reference: the token is assigned on
    // the next line, so a capture by value would hold 0.
    Button::ListenerToken second = 0;
    front.AddListener([&] { front.RemoveListener(second); }); // removes the next one mid-click
    second = front.AddListener([&] { ++removed; });
    SceneObject& car = world.CreateObject("Car");
    front.AddListener([&] { ++owned; }, &car);
    front.AddListener([&] { ++kept; });

    front.Invoke();
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(kept, 1);

    // Destruction takes effect during a step, so the step has to come before the second Invoke for
    // the listener owned by the car to drop out.
    world.Destroy(car);
    world.Step(ui_testing::kFrame);
    // The first listener now removes a token that is already gone, which must change nothing. Of
    // four listeners added, one was removed by token and one went with its owner, leaving two.
    front.Invoke();
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(kept, 2);
    EXPECT_EQ(front.ListenerCount(), 2u); // the remover and the kept one
}

TEST_F(ButtonTest, ListenerDestroyingItsButtonLetsTheClickFinish) {
    int after = 0;
    front.RemoveAllListeners();
    front.AddListener([&] { world.Destroy(front.Owner()); });
    front.AddListener([&] { ++after; });
    world.UI().ClickButton(front.Owner());
    world.Step(ui_testing::kFrame);
    EXPECT_EQ(after, 1); // destruction is deferred: the click runs to its end
    // Looked up by path, because the front reference must not be used once the step has destroyed
    // its object.
    EXPECT_EQ(world.FindObject("Canvas/Front"), nullptr);
}

TEST_F(CanvasOrderTest, HigherSortOrderCanvasIsInFront) {
    // Both buttons cover the same 300 x 300 square. Trying both creation orders shows that the
    // sort order, 5 against 0, decides, and not which canvas was made later.
    for (int lowerFirst = 0; lowerFirst < 2; ++lowerFirst) {
        SCOPED_TRACE(lowerFirst ? "low canvas made first" : "high canvas made first");
        UIWorld t;
        int high = 0;
        int low = 0;
        auto makeLow = [&] { t.MakeButton(t.MakeCanvas("Low", 0).Owner(), "B", vec2(0), vec2(300), &low); };
        auto makeHigh = [&] {
            t.MakeButton(t.MakeCanvas("High", 5).Owner(), "B", vec2(0), vec2(300), &high);
        };
        if (lowerFirst) {
            makeLow();
            makeHigh();
        } else {
            makeHigh();
            makeLow();
        }
        t.Tap(vec2(540, 960));
        EXPECT_EQ(high, 1);
        EXPECT_EQ(low, 0);
    }
}

// The tap point lies under two texts: a child exactly as large as the button, and a later sibling
// that is larger. Neither may keep the click from the button.
TEST_F(ButtonLabelTest, LabelOverAButtonDoesNotSwallowItsClick) {
    int clicks = 0;
    Canvas& c = MakeCanvas();
    Button& b = MakeButton(c.Owner(), "Play", vec2(0), vec2(300, 120), &clicks);
    auto& label = MakeRect(b.Owner(), "Label", vec2(0), vec2(300, 120));
    label.Owner().AddComponent<Text>().text = "PLAY";
    // A sibling label drawn over the button, not part of it.
    auto& caption = MakeRect(c.Owner(), "Caption", vec2(0), vec2(600, 300));
    caption.Owner().AddComponent<Text>().text = "Tap to play";
    Tap(vec2(540, 960));
    EXPECT_EQ(clicks, 1);
}
