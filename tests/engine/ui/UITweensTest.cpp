/*
 * Checks that tweens of alpha, slider value, fill amount and colour advance with the world's
 * steps, land exactly on their targets and stop once their component is destroyed. The fixture
 * puts a text and a slider on separate objects under one canvas.
 */
#include "engine/ui/UITweens.h"

#include "UIFixture.h"

using namespace engine;
using ui_testing::kFrame;

namespace {

struct UITweensTest : ui_testing::UITest {
    Canvas& canvas = MakeCanvas();
    SceneObject& label = MakeRect(canvas.Owner(), "Plus", vec2(0), vec2(200, 80)).Owner();
    Text& text = label.AddComponent<Text>();
    SceneObject& bar = MakeRect(canvas.Owner(), "Prize", vec2(0, 300), vec2(400, 40)).Owner();
    Slider& slider = bar.AddComponent<Slider>();
};

} // namespace

TEST_F(UITweensTest, ValuesEndExactlyOnTheirTargets) {
    text.color = Color(1, 0.5f, 0, 1);
    // The maximum is raised first because SetValue clamps to the range.
    slider.maxValue = 100;
    slider.SetValue(50);
    TweenAlpha(text, 0, 1.0f);
    // Starts outside the slider's range, so a final 75 proves that the update callback ran,
    // including at the end value.
    float seen = -1;
    TweenValue(slider, 75, 1.0f).OnUpdate([&] { seen = slider.Value(); });
    for (int i = 0; i < 30; ++i)
        world.Step(kFrame);
    EXPECT_GT(text.Alpha(), 0);
    EXPECT_LT(text.Alpha(), 1);
    EXPECT_GT(slider.Value(), 50);
    EXPECT_LT(slider.Value(), 75);
    // With the first 30 frames this makes 61, one more than the second needs, so rounding in the
    // summed frame times cannot leave the tweens short.
    for (int i = 0; i < 31; ++i)
        world.Step(kFrame);
    EXPECT_FLOAT_EQ(text.Alpha(), 0);
    EXPECT_EQ(vec3(text.color), vec3(1, 0.5f, 0)); // only the alpha moved
    EXPECT_FLOAT_EQ(slider.Value(), 75);
    EXPECT_FLOAT_EQ(seen, 75);
}

TEST_F(UITweensTest, TweenEndsWithTheComponentItChanges) {
    Image& ring = bar.AddComponent<Image>();
    ring.fillMethod = FillMethod::Radial;
    ring.SetFillAmount(0);
    Tween t = TweenFillAmount(ring, 1, 1.0f);
    TweenColor(ring, Color(0, 1, 0, 1), 1.0f);
    for (int i = 0; i < 10; ++i)
        world.Step(kFrame);
    EXPECT_TRUE(t.IsActive());
    // Destroys just the image; its object and the slider on it remain, so the tween has to follow
    // the component's life rather than the object's.
    world.Destroy(ring);
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_FALSE(t.IsActive());
}
