/*
 * Covers the touch stick, the keyboard stick, the pointer feed and the fixed-step clock, using
 * made-up positions and times and no window. The joystick goes through press, move and release,
 * and is read after each call. The pointer feed takes events at any moment but gives them out
 * through TakeStep, so the order of events and steps is what those tests vary. The clock turns
 * elapsed seconds into a number of whole steps and banks the remainder.
 */
#include "platform/sdl/gles/FloatingJoystick.h"
#include "platform/sdl/gles/PointerFeed.h"

#include <gtest/gtest.h>

namespace {

using engine::vec2;
using platform::FixedStepClock;
using platform::FloatingJoystick;
using platform::KeyboardStick;
using platform::PointerFeed;

TEST(FloatingJoystickTest, StartsWhereThePressLandsAndReadsTheDrag) {
    FloatingJoystick j;
    EXPECT_EQ(j.Value(), vec2(0.0f));
    j.Press(vec2(300, 700), 0.5f); // radius 150 units = 75 pixels
    EXPECT_TRUE(j.Active());
    EXPECT_EQ(j.Origin(), vec2(300, 700));
    EXPECT_FLOAT_EQ(j.RadiusPixels(), 75.0f);
    EXPECT_EQ(j.Value(), vec2(0.0f));

    j.Move(vec2(375, 700)); // the full radius to the right
    EXPECT_NEAR(j.Value().x, 1.0f, 1e-5f);
    EXPECT_NEAR(j.Value().y, 0.0f, 1e-5f);
    // Screen y grows downwards, so 625 is 75 pixels above the origin and must read as +1, not -1.
    j.Move(vec2(300, 625)); // up the screen is up the stick
    EXPECT_NEAR(j.Value().y, 1.0f, 1e-5f);
    // 300 pixels below the origin is four times the radius, so both the value and the knob have to
    // be clamped.
    j.Move(vec2(300, 1000)); // far past the rim: still length 1, knob on the rim
    EXPECT_NEAR(j.Value().y, -1.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(j.Knob(), j.Origin()), 75.0f, 1e-3f);

    j.Release();
    EXPECT_FALSE(j.Active());
    EXPECT_EQ(j.Value(), vec2(0.0f));
}

TEST(FloatingJoystickTest, DeadZoneHoldsStillAndTheValueGrowsFromZeroPastIt) {
    FloatingJoystick j;
    j.Press(vec2(100, 100), 1.0f); // 150 pixels
    j.Move(vec2(100 + 150 * FloatingJoystick::kDeadZone * 0.9f, 100));
    EXPECT_EQ(j.Value(), vec2(0.0f));
    // The value restarts from zero at the edge of the dead zone. One hundredth of the radius past
    // it gives 0.01 / (1 - kDeadZone), a small value and not a jump to the dead zone's size.
    j.Move(vec2(100 + 150 * (FloatingJoystick::kDeadZone + 0.01f), 100));
    EXPECT_GT(j.Value().x, 0.0f);
    EXPECT_LT(j.Value().x, 0.03f);
    j.Move(vec2(100 + 75, 100));
    EXPECT_NEAR(j.Value().x, (0.5f - FloatingJoystick::kDeadZone) / (1.0f - FloatingJoystick::kDeadZone),
                1e-5f);
}

TEST(FloatingJoystickTest, KeysMakeAStickWithDiagonalsOfLengthOne) {
    KeyboardStick k;
    EXPECT_EQ(k.Value(), vec2(0.0f));
    k.Set(KeyboardStick::kUp, true);
    EXPECT_EQ(k.Value(), vec2(0, 1));
    k.Set(KeyboardStick::kRight, true);
    EXPECT_NEAR(glm::length(k.Value()), 1.0f, 1e-6f);
    EXPECT_GT(k.Value().x, 0.7f);
    k.Set(KeyboardStick::kLeft, true); // left and right cancel out
    EXPECT_EQ(k.Value(), vec2(0, 1));
    k.ReleaseAll();
    EXPECT_EQ(k.Value(), vec2(0.0f));
}

TEST(PointerFeedTest, EachEdgeShowsInExactlyOneStep) {
    PointerFeed f;
    f.Press(vec2(10, 20));
    auto s = f.TakeStep();
    EXPECT_TRUE(s.pressed);
    EXPECT_TRUE(s.down);
    EXPECT_FALSE(s.released);
    EXPECT_EQ(s.position, vec2(10, 20));
    f.Move(vec2(30, 40));
    s = f.TakeStep();
    EXPECT_FALSE(s.pressed);
    EXPECT_TRUE(s.down);
    EXPECT_EQ(s.position, vec2(30, 40));
    f.Release(vec2(31, 41));
    // The release edge is reported once, together with down already false; the step after it
    // reports neither.
    s = f.TakeStep();
    EXPECT_TRUE(s.released);
    EXPECT_FALSE(s.down);
    s = f.TakeStep();
    EXPECT_FALSE(s.released);
}

TEST(PointerFeedTest, ATapBetweenTwoStepsIsStillAClick) {
    PointerFeed f;
    f.Press(vec2(5, 5));
    f.Release(vec2(5, 5));
    // Both edges are kept until a step takes them, so a press and release within one step arrive
    // together while down is already false.
    const auto s = f.TakeStep();
    EXPECT_TRUE(s.pressed);
    EXPECT_TRUE(s.released);
    EXPECT_FALSE(s.down);
}

TEST(PointerFeedTest, CancelReleasesAwayFromEverything) {
    PointerFeed f;
    f.Press(vec2(200, 200));
    f.TakeStep();
    f.Cancel();
    const auto s = f.TakeStep();
    EXPECT_TRUE(s.released);
    // The release still arrives, so whoever saw the press can finish, but its position is far off
    // the screen where nothing can be hit.
    EXPECT_LT(s.position.x, -1000.0f);
}

TEST(FixedStepClockTest, RealTimeBuysWholeSteps) {
    FixedStepClock c;
    EXPECT_EQ(c.Advance(1.0 / 60.0), 1);
    // Half a step buys nothing and is banked; the second half completes it.
    EXPECT_EQ(c.Advance(1.0 / 120.0), 0);
    EXPECT_EQ(c.Advance(1.0 / 120.0), 1);
    // A 144 Hz display: 144 frames make 60 steps.
    FixedStepClock fast;
    int steps = 0;
    for (int i = 0; i < 144; ++i)
        steps += fast.Advance(1.0 / 144.0);
    // Adding 1/144 repeatedly rounds, so the last step may fall just short; hence the tolerance of
    // one.
    EXPECT_NEAR(steps, 60, 1);
    // A 30 Hz display: two steps a frame.
    FixedStepClock slow;
    EXPECT_EQ(slow.Advance(1.0 / 30.0), 2);
}

TEST(FixedStepClockTest, AStallIsNotPaidBackLater) {
    FixedStepClock c;
    // Two seconds would be 120 steps at 60 a second. The count is capped and the excess dropped,
    // so the next ordinary frame buys one step again.
    EXPECT_EQ(c.Advance(2.0), FixedStepClock::kMaxSteps);
    EXPECT_LT(c.Banked(), FixedStepClock::kStep);
    EXPECT_EQ(c.Advance(1.0 / 60.0), 1);
}

} // namespace
