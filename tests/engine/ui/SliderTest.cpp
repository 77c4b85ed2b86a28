/*
 * Checks how a slider's value reaches the screen, through the fill rectangle's anchors or a filled
 * image's fill amount, and how values are clamped, rounded and reported. The fixture hangs the
 * fill under the bar with no size of its own, so its extent comes from its anchors. SetValue
 * updates the fill at once, while a value written into the field shows after a world step.
 */
#include "engine/ui/Slider.h"

#include "UIFixture.h"

#include <vector>

using namespace engine;
using ui_testing::kFrame;

namespace {

struct SliderTest : ui_testing::UITest {
    Canvas& canvas = MakeCanvas();
    RectTransform& bar = MakeRect(canvas.Owner(), "Bar", vec2(0), vec2(600, 60));
    RectTransform& fill = MakeRect(bar.Owner(), "Fill", vec2(0), vec2(0));
    Slider& slider = bar.Owner().AddComponent<Slider>();

    SliderTest() { slider.fillRect = Ref<RectTransform>(&fill); }
};

} // namespace

TEST_F(SliderTest, ValueStretchesTheFillAlongTheDirection) {
    struct Case {
        SliderDirection direction;
        vec2 anchorMin, anchorMax; // for a value at a quarter of the range
    };
    const std::vector<Case> cases = {
        {SliderDirection::LeftToRight, vec2(0, 0), vec2(0.25f, 1)},
        {SliderDirection::RightToLeft, vec2(0.75f, 0), vec2(1, 1)},
        {SliderDirection::BottomToTop, vec2(0, 0), vec2(1, 0.25f)},
        {SliderDirection::TopToBottom, vec2(0, 0.75f), vec2(1, 1)},
    };
    slider.minValue = 0;
    slider.maxValue = 2; // the loading bar's maximum is its wait time
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        slider.direction = c.direction;
        // From the second case on the value is already 0.5, so the fill must follow the new
        // direction even when the value does not change.
        slider.SetValue(0.5f);
        EXPECT_EQ(fill.anchorMin, c.anchorMin);
        EXPECT_EQ(fill.anchorMax, c.anchorMax);
    }
    slider.direction = SliderDirection::LeftToRight;
    slider.SetValue(0.5f);
    world.Step(kFrame);
    const ScreenQuad q = fill.ScreenRect(world.input.screenSize);
    // A quarter of the 600 wide bar is 150, and one canvas unit is one pixel here.
    EXPECT_NEAR(q.max.x - q.min.x, 150, 1e-3f);
}

TEST_F(SliderTest, FilledImageTakesTheValueAsItsFillAmount) {
    Image& image = fill.Owner().AddComponent<Image>();
    image.fillMethod = FillMethod::Vertical;
    fill.SetAnchors(vec2(0), vec2(1));
    slider.maxValue = 100;
    slider.SetValue(75);
    EXPECT_FLOAT_EQ(image.FillAmount(), 0.75f);
    EXPECT_EQ(fill.anchorMax, vec2(1)); // the rectangle keeps its size; the picture is cut instead
}

TEST_F(SliderTest, ValueStaysInRangeAndReportsChanges) {
    std::vector<float> seen;
    slider.onValueChanged.Connect([&](float v) { seen.push_back(v); });
    slider.SetValue(5);
    EXPECT_FLOAT_EQ(slider.Value(), 1);
    slider.SetValue(1); // unchanged: no report
    // Lowering the maximum pulls the value down from 1 to 0.5, which counts as a change and is
    // reported.
    slider.SetMaxValue(0.5f);
    EXPECT_FLOAT_EQ(slider.Value(), 0.5f);
    slider.SetNormalizedValue(0.5f);
    EXPECT_FLOAT_EQ(slider.Value(), 0.25f);
    slider.wholeNumbers = true;
    slider.maxValue = 10;
    // 3.6 is within the new maximum of 10 and rounds to 4.
    slider.SetValue(3.6f);
    EXPECT_FLOAT_EQ(slider.Value(), 4);
    EXPECT_EQ(seen, (std::vector<float>{1, 0.5f, 0.25f, 4}));
}

TEST_F(SliderTest, ValueWrittenDirectlyShowsAfterTheNextLayout) {
    slider.value = 0.4f;
    world.Step(kFrame);
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 0.4f);
}
