#include "platform/sdl/gles/ShadowSwitch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using platform::ShadowMode;
using platform::ShadowSwitch;

constexpr std::size_t kWindow = ShadowSwitch::kWindow;

// Feeds `frames` frames of the same time and caster count.
void Feed(ShadowSwitch& s, std::size_t frames, double ms, std::size_t casters) {
    for (std::size_t i = 0; i < frames; ++i)
        s.Frame(ms, casters);
}

// A switch past its warm-up window, with shadows on.
ShadowSwitch WarmedUp() {
    ShadowSwitch s;
    Feed(s, kWindow, 80.0, 100); // first frames are never judged, however slow
    EXPECT_TRUE(s.On());
    return s;
}

TEST(ShadowSwitchTest, PinnedModesIgnoreTheClock) {
    ShadowSwitch always(ShadowMode::Always);
    ShadowSwitch never(ShadowMode::Never);
    Feed(always, kWindow * 4, 100.0, 5000);
    Feed(never, kWindow * 4, 1.0, 1);
    EXPECT_TRUE(always.On());
    EXPECT_FALSE(never.On());
    EXPECT_EQ(always.Drops(), 0);
}

struct WindowCase {
    std::string name;
    int slowFrames; // of one window, at 45 ms; the rest at 10 ms
    bool on;        // after the window
};

class ShadowSwitchWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ShadowSwitchWindowTest, TheWindowsMedianDecides) {
    ShadowSwitch s = WarmedUp();
    const WindowCase& c = GetParam();
    for (std::size_t i = 0; i < kWindow; ++i) {
        // Slow frames first: what counts is how many, not when.
        s.Frame(static_cast<int>(i) < c.slowFrames ? 45.0 : 10.0, 200);
        if (i + 1 < kWindow) {
            EXPECT_TRUE(s.On()) << "decided before the window was full, frame " << i;
        }
    }
    EXPECT_EQ(s.On(), c.on);
    EXPECT_EQ(s.Drops(), c.on ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShadowSwitchWindowTest,
    ::testing::Values(WindowCase{"AllFast", 0, true}, WindowCase{"AFewHitches", 5, true},
                      WindowCase{"JustUnderHalfSlow", static_cast<int>(kWindow / 2) - 1, true},
                      // The upper of the two middle frames is the median: half slow drops.
                      WindowCase{"HalfSlow", static_cast<int>(kWindow / 2), false},
                      WindowCase{"AllSlow", static_cast<int>(kWindow), false}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

TEST(ShadowSwitchTest, ATimeAtTheLimitKeepsShadowsAndNonsenseTimesAreIgnored) {
    ShadowSwitch s = WarmedUp();
    Feed(s, kWindow, ShadowSwitch::kDropAboveMs, 300);
    EXPECT_TRUE(s.On());
    // NaN and negative times say nothing: they neither fill the window nor drop shadows.
    Feed(s, kWindow * 2, std::numeric_limits<double>::quiet_NaN(), 300);
    Feed(s, kWindow * 2, -50.0, 300);
    Feed(s, kWindow - 1, 45.0, 300);
    EXPECT_TRUE(s.On());
    s.Frame(45.0, 300);
    EXPECT_FALSE(s.On());
}

TEST(ShadowSwitchTest, ShadowsComeBackWhenTheCastersHalveForAWholeWindow) {
    ShadowSwitch s = WarmedUp();
    Feed(s, kWindow, 45.0, 3000);
    ASSERT_FALSE(s.On());
    // Half as many is not fewer than half; a break in the run of fewer casters starts it again.
    Feed(s, kWindow * 2, 20.0, 1500);
    Feed(s, kWindow - 1, 20.0, 1400);
    s.Frame(20.0, 2900);
    Feed(s, kWindow - 1, 20.0, 1400);
    EXPECT_FALSE(s.On());
    s.Frame(20.0, 1400);
    EXPECT_TRUE(s.On());
    // Judged afresh: fast frames keep them.
    Feed(s, kWindow * 3, 12.0, 1400);
    EXPECT_TRUE(s.On());
    EXPECT_EQ(s.Drops(), 1);
}

TEST(ShadowSwitchTest, TrialsComeBackLaterEachTimeTheyAreStillTooSlow) {
    ShadowSwitch s = WarmedUp();
    Feed(s, kWindow, 45.0, 3000);
    ASSERT_FALSE(s.On());
    long wait = ShadowSwitch::kRetryFrames;
    for (int trial = 1; trial <= 3; ++trial) {
        Feed(s, static_cast<std::size_t>(wait - 1), 25.0, 3000);
        EXPECT_FALSE(s.On()) << "trial " << trial << " came early";
        s.Frame(25.0, 3000);
        EXPECT_TRUE(s.On()) << "trial " << trial << " did not come";
        Feed(s, kWindow, 45.0, 3000); // still too slow with shadows
        EXPECT_FALSE(s.On());
        EXPECT_EQ(s.Drops(), trial + 1);
        wait *= 2;
    }
    // A trial that is fast enough keeps shadows on.
    Feed(s, static_cast<std::size_t>(wait), 25.0, 3000);
    ASSERT_TRUE(s.On());
    Feed(s, kWindow * 5, 28.0, 3000);
    EXPECT_TRUE(s.On());
}

TEST(ShadowSwitchTest, ANewSceneBringsShadowsBackAndIsJudgedAfterItsWarmUp) {
    ShadowSwitch s = WarmedUp();
    Feed(s, kWindow, 45.0, 3000);
    ASSERT_FALSE(s.On());
    s.SceneChanged();
    EXPECT_TRUE(s.On());
    Feed(s, kWindow, 80.0, 3000); // the new scene's first frames: compiling, uploading
    EXPECT_TRUE(s.On());
    Feed(s, kWindow, 45.0, 3000);
    EXPECT_FALSE(s.On());
    EXPECT_EQ(s.Drops(), 2) << "drops are counted across scenes";
}

TEST(ShadowSwitchTest, SettingTheModeStartsAfresh) {
    ShadowSwitch s = WarmedUp();
    Feed(s, kWindow, 45.0, 3000);
    ASSERT_FALSE(s.On());
    s.SetMode(ShadowMode::Auto);
    EXPECT_TRUE(s.On());
    EXPECT_EQ(s.Drops(), 0);
    Feed(s, kWindow, 45.0, 3000); // a new warm-up window
    EXPECT_TRUE(s.On());
    Feed(s, kWindow, 45.0, 3000);
    EXPECT_FALSE(s.On());
}

} // namespace
