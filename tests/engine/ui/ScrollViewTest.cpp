#include "engine/ui/ScrollView.h"

#include "UIFixture.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include <numeric>
#include <string>
#include <vector>

using namespace engine;
using ui_testing::kFrame;

namespace {

// A 600 x 500 list in the middle of the screen with twenty rows of 100 stacked in its content
// (2000 tall, so 1500 of scrolling); the view clips its rows.
struct ScrollViewTest : ui_testing::UITest {
    Canvas& canvas = MakeCanvas();
    RectTransform& view = MakeRect(canvas.Owner(), "List", vec2(0), vec2(600, 500));
    ScrollView& scroll = view.Owner().AddComponent<ScrollView>();
    RectTransform& content = MakeRect(view.Owner(), "Content", vec2(0), vec2(0));
    std::vector<RectTransform*> rows;
    std::vector<int> clicks = std::vector<int>(20, 0);

    ScrollViewTest() {
        view.Owner().AddComponent<RectMask>();
        content.anchorMin = vec2(0, 1);
        content.anchorMax = vec2(1, 1);
        content.pivot = vec2(0.5f, 1);
        content.Owner().AddComponent<VerticalLayoutGroup>().fitHeight = true;
        scroll.content = Ref<RectTransform>(&content);
        for (int i = 0; i < 20; ++i) {
            Button& b = MakeButton(content.Owner(), "Row" + std::to_string(i), vec2(0), vec2(0, 100),
                                   &clicks[static_cast<std::size_t>(i)]);
            rows.push_back(b.Owner().GetComponent<RectTransform>());
        }
        world.Step(kFrame);
    }

    float RowTop(int i) {
        return rows[static_cast<std::size_t>(i)]->ScreenRect(world.input.screenSize).max.y;
    }
    float ViewTop() { return view.ScreenRect(world.input.screenSize).max.y; }
    float ViewBottom() { return view.ScreenRect(world.input.screenSize).min.y; }
};

} // namespace

TEST_F(ScrollViewTest, NormalizedPositionRunsFromBottomToTop) {
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 1, 1e-5f); // content hangs from the top
    EXPECT_NEAR(RowTop(0), ViewTop(), 1e-3f);
    scroll.SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(rows[19]->ScreenRect(world.input.screenSize).min.y, ViewBottom(), 1e-3f);
    scroll.SetVerticalNormalizedPosition(0.5f);
    EXPECT_NEAR(RowTop(0) - ViewTop(), 750, 1e-3f);
    scroll.SetVerticalNormalizedPosition(7); // clamped
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 1, 1e-5f);
}

TEST_F(ScrollViewTest, ScrollsUntilTheRowIsInViewOverTheDuration) {
    scroll.SetVerticalNormalizedPosition(0);
    ASSERT_FALSE(scroll.IsInView(*rows[5]));
    scroll.ScrollUntilVisible(*rows[5], 0.5f);
    float last = scroll.VerticalNormalizedPosition();
    for (int frame = 1; frame < 30; ++frame) {
        world.Step(kFrame);
        const float now = scroll.VerticalNormalizedPosition();
        EXPECT_GT(now, last) << "frame " << frame;
        EXPECT_FALSE(scroll.IsInView(*rows[5])) << "frame " << frame;
        last = now;
    }
    world.Step(kFrame); // 0.5 s
    EXPECT_TRUE(scroll.IsInView(*rows[5]));
    // Coming from below, the shortest scroll brings the row to the top edge, no further.
    EXPECT_NEAR(RowTop(5), ViewTop(), 1e-2f);
    const float done = scroll.VerticalNormalizedPosition();
    world.Step(kFrame);
    EXPECT_FLOAT_EQ(scroll.VerticalNormalizedPosition(), done);
}

TEST_F(ScrollViewTest, RowAlreadyInViewDoesNotScroll) {
    scroll.ScrollUntilVisible(*rows[2], 0.5f);
    for (int i = 0; i < 10; ++i)
        world.Step(kFrame);
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 1, 1e-5f);
}

TEST_F(ScrollViewTest, TheLatestRequestWins) {
    // A long scroll to the last row, then a short one back to the first while it runs: the first
    // row ends in view and stays there, whichever would have finished last.
    scroll.SetVerticalNormalizedPosition(1.0f);
    scroll.ScrollUntilVisible(*rows[19], 2.0f);
    for (int i = 0; i < 10; ++i)
        world.Step(kFrame);
    ASSERT_FALSE(scroll.IsInView(*rows[0]));
    const std::size_t running = world.scheduler.RoutineCount();
    scroll.ScrollUntilVisible(*rows[0], 0.2f);
    EXPECT_EQ(world.scheduler.RoutineCount(), running) << "the older scroll was replaced";
    for (int i = 0; i < 200; ++i)
        world.Step(kFrame);
    EXPECT_TRUE(scroll.IsInView(*rows[0]));
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 1, 1e-5f);
}

TEST_F(ScrollViewTest, RowsBuiltThisFrameCanBeScrolledTo) {
    // The leaderboard spawns rows and scrolls to one in the same call, before any layout.
    Button& late = MakeButton(content.Owner(), "Late", vec2(0), vec2(0, 100), nullptr);
    RectTransform& lateRect = *late.Owner().GetComponent<RectTransform>();
    scroll.ScrollUntilVisible(lateRect, 0.0f);
    EXPECT_TRUE(scroll.IsInView(lateRect));
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 0, 1e-5f);
}

TEST_F(ScrollViewTest, RowsOutsideTheViewCannotBePressed) {
    const float x = 540;
    const float row6Middle = ViewTop() - 650; // on screen, but below the list's view
    Tap(vec2(x, row6Middle));
    EXPECT_EQ(clicks[6], 0);
    Tap(vec2(x, ViewTop() - 150));
    EXPECT_EQ(clicks[1], 1);
}

TEST_F(ScrollViewTest, DraggingScrollsAndCancelsTheRowsClick) {
    const vec2 start(540, ViewTop() - 50); // on row 0
    Press(start);
    Hold(start + vec2(0, 100));
    Hold(start + vec2(0, 300));
    Release(start + vec2(0, 300));
    EXPECT_EQ(clicks[0], 0);
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 1 - 300.0f / 1500.0f, 1e-4f);
    // A drag that comes back and releases on the row it began on is still a drag, not a click.
    const vec2 onRow(540, ViewTop() - 150);
    Press(onRow);
    Hold(onRow + vec2(0, 200));
    Hold(onRow);
    Release(onRow);
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 1 - 300.0f / 1500.0f, 1e-4f);
    EXPECT_EQ(std::accumulate(clicks.begin(), clicks.end(), 0), 0);
    // Dragging past the end stops at it.
    Press(start);
    Hold(start + vec2(0, -900));
    Release(start + vec2(0, -900));
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 1, 1e-5f);
}
