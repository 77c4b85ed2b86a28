/*
 * Checks where rectangles end up on screen for given anchors, pivots, sizes and window sizes, and
 * that the transform and the anchored position stay in agreement. Most tests build a canvas,
 * change fields or the object's transform, step one frame and compare the result with pixels
 * worked out by hand. ScreenRect can be asked for a given window size without a step, while UI
 * elements and object positions are read after the layout that a step runs. Pixel coordinates
 * start at the bottom left with y pointing up, and one canvas unit is the window height divided by
 * 1920.
 */
#include "UIFixture.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include <cstdint>
#include <functional>
#include <vector>

using namespace engine;
using ui_testing::kFrame;
using ui_testing::UITest;
using RectTransformTest = UITest;

namespace {

// Expected rectangles are written as a player would describe them: "50 units in from the top
// right corner", in pixels for a window w x h whose canvas scale is s pixels per unit.
struct AnchorCase {
    const char* name;
    // The size is the span between the anchors plus sizeDelta, and anchoredPosition is measured
    // from the anchor to the pivot. With anchors 0 and 1 on a canvas 1080 units wide, a sizeDelta
    // of -100 gives a width of 980.
    vec2 anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    std::function<UIRect(float w, float h, float s)> expected;
};

const std::vector<AnchorCase>& AnchorCases() {
    static const std::vector<AnchorCase> cases = {
        {"top-right badge", vec2(1), vec2(1), vec2(1), vec2(200, 100), vec2(-50, -50),
         [](float w, float h, float s) {
             // Anchor and pivot are both the top-right corner, so the offset of 50 is the gap to
             // that corner. The far edges lie 50 + 200 and 50 + 100 units in.
             return UIRect{{w - 250 * s, h - 150 * s}, {w - 50 * s, h - 50 * s}};
         }},
        {"bottom-left label", vec2(0), vec2(0), vec2(0), vec2(300, 80), vec2(20, 30),
         [](float, float, float s) {
             return UIRect{{20 * s, 30 * s}, {320 * s, 110 * s}};
         }},
        {"centred panel raised", vec2(0.5f), vec2(0.5f), vec2(0.5f), vec2(400, 200), vec2(0, 100),
         [](float w, float h, float s) {
             // Raising the panel by 100 cancels half of its height of 200, which puts its bottom
             // edge exactly at mid-screen.
             return UIRect{{w / 2 - 200 * s, h / 2}, {w / 2 + 200 * s, h / 2 + 200 * s}};
         }},
        {"top bar stretched with side margins", vec2(0, 1), vec2(1, 1), vec2(0.5f, 1), vec2(-40, 150),
         vec2(0),
         [](float w, float h, float s) {
             // The pivot is centred in x, so the 40 units taken off the width leave 20 on each
             // side. A pivot y of 1 keeps the bar flush with the top.
             return UIRect{{20 * s, h - 150 * s}, {w - 20 * s, h}};
         }},
        {"full screen less margins", vec2(0), vec2(1), vec2(0.5f), vec2(-100, -200), vec2(0),
         [](float w, float h, float s) {
             return UIRect{{50 * s, 100 * s}, {w - 50 * s, h - 100 * s}};
         }},
    };
    return cases;
}

// Compares the bounds of the quad, not its corners, so it suits unrotated rectangles. A failed
// ASSERT_TRUE leaves this helper but not the test that called it.
void ExpectRect(const ScreenQuad& q, const UIRect& want) {
    ASSERT_TRUE(q.visible);
    EXPECT_NEAR(q.min.x, want.min.x, 0.01f);
    EXPECT_NEAR(q.min.y, want.min.y, 0.01f);
    EXPECT_NEAR(q.max.x, want.max.x, 0.01f);
    EXPECT_NEAR(q.max.y, want.max.y, 0.01f);
}

struct Window {
    const char* name;
    vec2 size;
};
// The scales are 1, 0.5 and 0.5625. The landscape window also has a different aspect ratio, so
// stretched and edge-anchored rectangles have to adapt in width rather than just scale.
const Window kWindows[] = {
    {"reference portrait", {1080, 1920}}, {"desktop portrait", {540, 960}}, {"landscape", {1920, 1080}}};

} // namespace

TEST_F(RectTransformTest, AnchoredRectsKeepTheirCornersAtEveryWindowSize) {
    Canvas& canvas = MakeCanvas();
    for (const auto& c : AnchorCases()) {
        SCOPED_TRACE(c.name);
        RectTransform& rt = MakeRect(canvas.Owner(), c.name, c.anchoredPosition, c.sizeDelta);
        rt.anchorMin = c.anchorMin;
        rt.anchorMax = c.anchorMax;
        rt.pivot = c.pivot;
        for (const auto& win : kWindows) {
            SCOPED_TRACE(win.name);
            const float s = win.size.y / 1920.0f; // scaled with the height
            const UIRect want = c.expected(win.size.x, win.size.y, s);
            // Asked for any size without laying out ...
            ExpectRect(rt.ScreenRect(win.size), want);
            // ... and as laid out at the start of a frame in a window of that size.
            world.input.screenSize = win.size;
            world.Step(kFrame);
            const UIElement* e = world.UI().ElementOf(rt.Owner());
            ASSERT_EQ(e, nullptr); // a bare rectangle draws nothing and catches nothing
            ExpectRect(rt.ScreenRect(world.input.screenSize), want);
            // Under a screen-space canvas world positions are pixels: the object sits on its pivot.
            const vec2 pivotOnScreen = want.min + (want.max - want.min) * c.pivot;
            // For the badge at 540 x 960 the scale is 0.5, so its rectangle runs from (415, 885)
            // to (515, 935), and its pivot, the top-right corner, is at (515, 935).
            EXPECT_NEAR(rt.Owner().Position().x, pivotOnScreen.x, 0.01f);
            EXPECT_NEAR(rt.Owner().Position().y, pivotOnScreen.y, 0.01f);
            // The anchored position is in canvas units: a gap of 25 pixels at half scale still
            // reads as -50.
            EXPECT_NEAR(rt.AnchoredPosition().x, c.anchoredPosition.x, 1e-3f);
            EXPECT_NEAR(rt.AnchoredPosition().y, c.anchoredPosition.y, 1e-3f);
        }
    }
}

TEST_F(RectTransformTest, ChildAnchorsToItsParentsRectangle) {
    Canvas& canvas = MakeCanvas();
    RectTransform& panel = MakeRect(canvas.Owner(), "Panel", vec2(0), vec2(600, 400));
    RectTransform& corner = MakeRect(panel.Owner(), "Corner", vec2(10, -10), vec2(100, 50));
    corner.anchorMin = corner.anchorMax = vec2(0, 1);
    corner.pivot = vec2(0, 1);
    for (const auto& win : kWindows) {
        SCOPED_TRACE(win.name);
        const float s = win.size.y / 1920.0f;
        // At the reference size this is (240, 1160). The child's rectangle then runs from (250,
        // 1100) to (350, 1150), measured from the panel and not from the canvas.
        const vec2 panelTopLeft(win.size.x / 2 - 300 * s, win.size.y / 2 + 200 * s);
        ExpectRect(corner.ScreenRect(win.size),
                   {panelTopLeft + vec2(10, -60) * s, panelTopLeft + vec2(110, -10) * s});
    }
}

TEST_F(RectTransformTest, ImageElementUsesTheLaidOutRectangle) {
    Canvas& canvas = MakeCanvas();
    RectTransform& rt = MakeRect(canvas.Owner(), "Coin", vec2(0), vec2(100, 100));
    rt.Owner().AddComponent<Image>();
    world.input.screenSize = vec2(540, 960);
    world.Step(kFrame);
    const UIElement* e = world.UI().ElementOf(rt.Owner());
    ASSERT_NE(e, nullptr);
    // Half scale turns 100 units into 50 pixels around the window's centre, (270, 480). The right
    // edge is at 295, so the second hit test at x 300 just misses.
    ExpectRect(e->quad, {{270 - 25, 480 - 25}, {270 + 25, 480 + 25}});
    EXPECT_TRUE(e->raycastTarget);
    EXPECT_EQ(world.UI().HitTest(vec2(270, 480)), &rt.Owner());
    EXPECT_EQ(world.UI().HitTest(vec2(300, 480)), nullptr);
}

namespace {

// Moves its object 100 units right in its OnFrame (step 4) of the frame it is told to.
struct SlidesRight : Component {
    std::uint64_t at = 0;
    void OnFrame() override {
        // Testing for equality makes the move happen in one frame; a lower bound would push the
        // object another 100 units in each later frame.
        if (GetWorld().time.frameCount == at) Owner().SetLocalPosition(Owner().LocalPosition() + vec3(100, 0, 0));
    }
};

} // namespace

TEST_F(RectTransformTest, WhatAFrameMovesIsLaidOutInThatFrame) {
    // Moved by a frame hook (step 4) or a tween (step 6): the layout the frame ends with, which is
    // what gets drawn, shows the rectangle where it now is, not where it was a frame ago.
    for (const bool byTween : {false, true}) {
        SCOPED_TRACE(byTween ? "a tween" : "a frame hook");
        // Each pass gets its own world, so both start from an unmoved badge and a move from the
        // first pass cannot carry over.
        ui_testing::UIWorld ui;
        World& w = ui.world;
        w.input.screenSize = vec2(1080, 1920);
        Canvas& canvas = ui.MakeCanvas();
        RectTransform& rt = ui.MakeRect(canvas.Owner(), "Badge", vec2(0), vec2(100, 100));
        rt.Owner().AddComponent<Image>();
        SlidesRight& slide = rt.Owner().AddComponent<SlidesRight>();
        w.Step(kFrame);
        ExpectRect(w.UI().ElementOf(rt.Owner())->quad, {{490, 910}, {590, 1010}});
        // Both ways make the same move within the next step: a tween of zero duration to local x
        // 100, or a hook set for the next frame number. At scale 1 that is 100 pixels, from 490 to
        // 590 for the left edge.
        if (byTween)
            w.Tweens().LocalPosition(rt.Owner(), vec3(100, 0, 0), 0.0f);
        else
            slide.at = w.time.frameCount + 1;
        w.Step(kFrame);
        ExpectRect(w.UI().ElementOf(rt.Owner())->quad, {{590, 910}, {690, 1010}});
    }
}

TEST_F(RectTransformTest, MovingThroughTheTransformMovesTheAnchoredPosition) {
    Canvas& canvas = MakeCanvas();
    RectTransform& rt = MakeRect(canvas.Owner(), "Badge", vec2(-50, -50), vec2(200, 100));
    rt.anchorMin = rt.anchorMax = rt.pivot = vec2(1);
    // The layout has to have placed the badge once, so that the move below counts as a change to a
    // settled rectangle.
    world.Step(kFrame);
    // A tween (or any code) puts the object at a pixel; the layout takes that as its new place.
    rt.Owner().SetPosition(vec3(900, 1700, 0));
    // Read without a step in between. The anchor is the top-right corner, (1080, 1920), so the new
    // offset is (-180, -220).
    EXPECT_NEAR(rt.AnchoredPosition().x, 900 - 1080, 1e-3f);
    EXPECT_NEAR(rt.AnchoredPosition().y, 1700 - 1920, 1e-3f);
    world.Step(kFrame);
    // The step must keep the new place instead of restoring the anchored position of (-50, -50)
    // set at creation.
    EXPECT_NEAR(rt.Owner().Position().x, 900, 1e-3f);
    EXPECT_NEAR(rt.Owner().Position().y, 1700, 1e-3f);
    // Resizing keeps that offset from the top-right corner, in canvas units.
    world.input.screenSize = vec2(540, 960);
    world.Step(kFrame);
    // The offset halves with the scale: 180 units become 90 pixels and 220 become 110, which puts
    // the pivot at (450, 850).
    EXPECT_NEAR(rt.Owner().Position().x, 540 - 180 * 0.5f, 1e-3f);
    EXPECT_NEAR(rt.Owner().Position().y, 960 - 220 * 0.5f, 1e-3f);
}

TEST_F(RectTransformTest, CopyPlacedAtAScreenPointStaysThere) {
    Canvas& canvas = MakeCanvas();
    RectTransform& scoreText = MakeRect(canvas.Owner(), "Score", vec2(-100, -80), vec2(300, 100));
    scoreText.anchorMin = scoreText.anchorMax = vec2(1);
    SceneObject& icon = world.CreateTemplate("Icon");
    icon.AddComponent<RectTransform>().sizeDelta = vec2(40);
    icon.AddComponent<Image>();
    world.Step(kFrame);

    // The position passed in is a world position, which under this canvas means pixels, even
    // though the parent sits elsewhere. The 40-unit icon then reaches 20 pixels to each side of
    // (200, 300).
    SceneObject& copy = world.Instantiate(icon, vec3(200, 300, 0), kIdentityRotation, &scoreText.Owner());
    world.Step(kFrame);
    EXPECT_NEAR(copy.Position().x, 200, 1e-3f);
    EXPECT_NEAR(copy.Position().y, 300, 1e-3f);
    ExpectRect(copy.GetComponent<RectTransform>()->ScreenRect(world.input.screenSize),
               {{180, 280}, {220, 320}});

    // A copy placed by its parent only takes the template's anchored position.
    SceneObject& second = world.Instantiate(icon, &scoreText.Owner());
    world.Step(kFrame);
    // The template's anchored position is zero, so the copy sits at the centre of its parent. The
    // parent's pivot is its own centre, so both positions are (980, 1840).
    EXPECT_NEAR(second.Position().x, scoreText.Owner().Position().x, 1e-3f);
    EXPECT_NEAR(second.Position().y, scoreText.Owner().Position().y, 1e-3f);
}

TEST_F(RectTransformTest, SetAnchoredPositionPlacesAtOnceAndKeepsDepth) {
    Canvas& canvas = MakeCanvas();
    RectTransform& rt = MakeRect(canvas.Owner(), "Row", vec2(0), vec2(100));
    rt.Owner().SetLocalPosition(vec3(0, 0, 7));
    rt.SetAnchoredPosition(vec2(-10, 200));
    // With centred anchors and pivots the anchored position equals the local x and y. It is
    // checked before the step, to show the placement is immediate, and again after it; z stays 7
    // both times.
    EXPECT_EQ(rt.Owner().LocalPosition(), vec3(-10, 200, 7));
    world.Step(kFrame);
    EXPECT_EQ(rt.Owner().LocalPosition(), vec3(-10, 200, 7));
    EXPECT_EQ(rt.AnchoredPosition(), vec2(-10, 200));
}

TEST_F(RectTransformTest, ScreenPointMapsToTheLocalPointUnderIt) {
    Canvas& canvas = MakeCanvas();
    RectTransform& rt = MakeRect(canvas.Owner(), "Dial", vec2(100, 0), vec2(200, 100));
    rt.Owner().SetLocalEulerAngles(vec3(0, 0, 90));
    rt.Owner().SetLocalScale(vec3(2));
    world.Step(kFrame);
    // Held by value at the reference size, so it still describes this layout when it is used again
    // after the window size has changed.
    const ScreenQuad q = rt.ScreenRect(world.input.screenSize);
    const UIRect local = rt.Rect();
    // Listed in the order of the quad's corners: bottom left, top left, top right, bottom right,
    // as seen in local space before the turn. Another order would pair a screen corner with the
    // wrong local point.
    const vec2 corners[4] = {local.min, vec2(local.min.x, local.max.y), local.max,
                             vec2(local.max.x, local.min.y)};
    for (int i = 0; i < 4; ++i) {
        vec2 back;
        ASSERT_TRUE(
            rt.ScreenPointToLocal(q.corners[static_cast<std::size_t>(i)], world.input.screenSize, back));
        EXPECT_NEAR(back.x, corners[i].x, 1e-2f);
        EXPECT_NEAR(back.y, corners[i].y, 1e-2f);
    }
    // The canvas itself (no RectTransform): its local space is centred, in canvas units.
    world.input.screenSize = vec2(540, 960);
    vec2 onCanvas;
    // The size passed in is used directly, with no step after the change. The point divided by the
    // scale of 0.5 is (1080, 1920), and less the centre, (540, 960), that leaves (540, 960).
    ASSERT_TRUE(ScreenPointToLocal(canvas.Owner(), vec2(540, 960), world.input.screenSize, onCanvas));
    EXPECT_NEAR(onCanvas.x, 540, 1e-3f); // the top-right corner, 1080 x 1920 units wide and tall
    EXPECT_NEAR(onCanvas.y, 960, 1e-3f);
    world.input.screenSize = vec2(1080, 1920);
    // Turned a quarter and doubled, the 200 x 100 rectangle stands 200 wide and 400 tall.
    EXPECT_NEAR(q.max.x - q.min.x, 200, 1e-2f);
    EXPECT_NEAR(q.max.y - q.min.y, 400, 1e-2f);
}

TEST_F(RectTransformTest, VerticalGroupStacksActiveRowsInSiblingOrder) {
    Canvas& canvas = MakeCanvas();
    RectTransform& list = MakeRect(canvas.Owner(), "List", vec2(0), vec2(500, 0));
    auto& group = list.Owner().AddComponent<VerticalLayoutGroup>();
    group.paddingTop = group.paddingBottom = 20;
    group.paddingLeft = 10;
    group.paddingRight = 30;
    group.spacing = 10;
    // The list is created with a height of 0, so the height checked below has to come from the
    // group.
    group.fitHeight = true;
    RectTransform& a = MakeRect(list.Owner(), "A", vec2(0), vec2(0, 100));
    RectTransform& hidden = MakeRect(list.Owner(), "Hidden", vec2(0), vec2(0, 70));
    RectTransform& b = MakeRect(list.Owner(), "B", vec2(0), vec2(0, 50));
    RectTransform& c = MakeRect(list.Owner(), "C", vec2(0), vec2(0, 100));
    hidden.Owner().SetActive(false);
    world.Step(kFrame);

    // Comes to 310. The hidden row adds neither its 70 units nor a second gap.
    const float height = 20 + 100 + 10 + 50 + 10 + 100 + 20;
    EXPECT_NEAR(list.Size().y, height, 1e-3f);
    // Taken once and still valid after the reordering below, since the same rows in another order
    // give the list the same height and place.
    const ScreenQuad listQuad = list.ScreenRect(world.input.screenSize);
    auto topOf = [&](RectTransform& r) {
        return listQuad.max.y - r.ScreenRect(world.input.screenSize).max.y;
    };
    EXPECT_NEAR(topOf(a), 20, 1e-3f);
    // The top padding of 20, row A's 100 and one gap of 10 give 130; adding B's 50 and another gap
    // gives 190 for C.
    EXPECT_NEAR(topOf(b), 130, 1e-3f);
    EXPECT_NEAR(topOf(c), 190, 1e-3f);
    const ScreenQuad bq = b.ScreenRect(world.input.screenSize);
    // The rows were made with a width of 0. The group stretches them to the list's 500 less the
    // paddings of 10 and 30, which is 460.
    EXPECT_NEAR(bq.min.x - listQuad.min.x, 10, 1e-3f);
    EXPECT_NEAR(listQuad.max.x - bq.max.x, 30, 1e-3f);

    // C now comes first and takes the top place. It is as tall as A, so A lands at 20 + 100 + 10 =
    // 130, where B was.
    c.Owner().SetSiblingIndex(0);
    world.Step(kFrame);
    EXPECT_NEAR(topOf(c), 20, 1e-3f);
    EXPECT_NEAR(topOf(a), 130, 1e-3f);
}
