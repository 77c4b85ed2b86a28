/*
 * Tests EaseValue, which works out an ease by formula, and EaseTable, which must agree with it.
 * EveryEase turns an index below kEaseCount into an Ease and checks what holds for the whole set:
 * exact ends, clamping, small steps and range. EaseAt pins single points to expected values, and
 * the FlashEase tests cover the amplitude and period parameters. The table test takes the formula
 * as its reference, so it means little unless the formula tests pass.
 */
#include "engine/tween/Ease.h"

#include "engine/tween/EaseTable.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include "support/CaseName.h"

using namespace engine;

namespace {

constexpr float kPi = 3.14159265358979f;

// Ease::Flash falls to the default, so the range test holds it to 0..1 while its in, out and
// in-out kinds must leave that range. A new ease that overshoots has to be listed here, or the
// range test fails for it.
bool Overshoots(Ease e) {
    switch (e) {
    case Ease::InBack:
    case Ease::OutBack:
    case Ease::InOutBack:
    case Ease::InElastic:
    case Ease::OutElastic:
    case Ease::InOutElastic:
    case Ease::InFlash:
    case Ease::OutFlash:
    case Ease::InOutFlash: return true;
    default: return false;
    }
}

} // namespace

class EveryEase : public testing::TestWithParam<int> {
protected:
    Ease ease() const { return static_cast<Ease>(GetParam()); }
};

TEST_P(EveryEase, MapsTheEndsExactlyAndClampsOutside) {
    EXPECT_EQ(EaseValue(ease(), 0.0f), 0.0f);
    EXPECT_EQ(EaseValue(ease(), 1.0f), 1.0f);
    EXPECT_EQ(EaseValue(ease(), -0.5f), 0.0f);
    EXPECT_EQ(EaseValue(ease(), 1.5f), 1.0f);
    // NaN compares false with every number, so a clamp that only tested t <= 0 and t >= 1 would
    // let it through. The start value is expected instead.
    EXPECT_EQ(EaseValue(ease(), std::nanf("")), 0.0f);
}

TEST_P(EveryEase, IsContinuousAndStaysWithinItsKindOfRange) {
    // Small steps never jump (the in-out halves meet, the bounce pieces join) and only the eases
    // made to overshoot leave 0..1. (The circular eases are steep at one end, hence the margin.)
    float previous = 0.0f;
    // Both extremes begin at 0, the value at t = 0, which is why the loop can start from step 1.
    float lowest = 0.0f;
    float highest = 0.0f;
    constexpr int kSteps = 4000;
    for (int i = 1; i <= kSteps; ++i) {
        const float v = EaseValue(ease(), static_cast<float>(i) / kSteps);
        // A circular ease changes by about sqrt(2 / 4000) = 0.022 in the one step at its steep
        // end. The limit of 0.05 lets that pass and still catches a larger jump where two pieces
        // meet.
        EXPECT_LT(std::abs(v - previous), 0.05f) << EaseName(ease()) << " at step " << i;
        previous = v;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    if (Overshoots(ease())) {
        // The margin of 1e-3 keeps rounding from counting as an overshoot. Leaving the range on
        // one side is enough, since an in-back dips below 0 and an out-back rises above 1.
        EXPECT_TRUE(lowest < -1e-3f || highest > 1.0f + 1e-3f) << EaseName(ease());
    } else {
        EXPECT_GE(lowest, -1e-6f) << EaseName(ease());
        EXPECT_LE(highest, 1.0f + 1e-6f) << EaseName(ease());
    }
}

// Range leaves out its end, so the indices run from 0 to kEaseCount - 1. The names come from
// EaseName, so two eases with the same name would clash as gtest test names.
INSTANTIATE_TEST_SUITE_P(Eases, EveryEase, testing::Range(0, kEaseCount),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(EaseName(static_cast<Ease>(info.param)));
                         });

struct EasePoint {
    Ease ease;
    float t;
    float expected;
};

void PrintTo(const EasePoint& c, std::ostream* os) { *os << EaseName(c.ease) << "_At" << testing_support::CaseName(c.t); }

class EaseAt : public testing::TestWithParam<EasePoint> {};

TEST_P(EaseAt, MatchesItsFormula) {
    const EasePoint& p = GetParam();
    EXPECT_NEAR(EaseValue(p.ease, p.t), p.expected, 1e-5f) << EaseName(p.ease) << " at " << p.t;
}

// Two points traced: OutQuad at 0.2 is 1 - 0.8 * 0.8 = 0.36, and InCirc at 0.6 is 1 - sqrt(1 -
// 0.36) = 0.2. The back and elastic points rest on the default parameters, so changing those
// defaults means changing the points as well.
INSTANTIATE_TEST_SUITE_P(
    Points, EaseAt,
    testing::Values(EasePoint{Ease::Linear, 0.3f, 0.3f}, EasePoint{Ease::InQuad, 0.5f, 0.25f},
                    EasePoint{Ease::OutQuad, 0.5f, 0.75f}, EasePoint{Ease::OutQuad, 0.2f, 0.36f},
                    EasePoint{Ease::InOutQuad, 0.25f, 0.125f}, EasePoint{Ease::InOutQuad, 0.75f, 0.875f},
                    EasePoint{Ease::InCubic, 0.5f, 0.125f}, EasePoint{Ease::OutCubic, 0.5f, 0.875f},
                    EasePoint{Ease::InOutCubic, 0.25f, 0.0625f}, EasePoint{Ease::InQuart, 0.5f, 0.0625f},
                    EasePoint{Ease::OutQuart, 0.5f, 0.9375f}, EasePoint{Ease::InQuint, 0.5f, 0.03125f},
                    EasePoint{Ease::InSine, 0.5f, 1.0f - std::cos(kPi / 4.0f)},
                    EasePoint{Ease::OutSine, 0.5f, std::sin(kPi / 4.0f)},
                    EasePoint{Ease::InOutSine, 0.5f, 0.5f}, EasePoint{Ease::InExpo, 0.5f, 1.0f / 32.0f},
                    EasePoint{Ease::OutExpo, 0.5f, 1.0f - 1.0f / 32.0f},
                    EasePoint{Ease::InOutExpo, 0.5f, 0.5f}, EasePoint{Ease::InCirc, 0.6f, 0.2f},
                    EasePoint{Ease::OutCirc, 0.4f, 0.8f}, EasePoint{Ease::InOutCirc, 0.5f, 0.5f},
                    EasePoint{Ease::InOutCirc, 0.3f, 0.1f},
                    // The bounce touches the ground at the end of its first fall, at t = 1/2.75.
                    EasePoint{Ease::OutBounce, 1.0f / 2.75f, 1.0f},
                    EasePoint{Ease::InBounce, 1.0f - 1.0f / 2.75f, 0.0f},
                    EasePoint{Ease::InOutBounce, 0.5f, 0.5f},
                    // In-back dips below zero by about 0.1 with the default overshoot.
                    EasePoint{Ease::InBack, 0.5f, 0.25f * (2.70158f * 0.5f - 1.70158f)},
                    EasePoint{Ease::OutElastic, 0.3f / 2.0f, 1.0f + std::exp2(-1.5f)}),
    [](const testing::TestParamInfo<EasePoint>& info) {
        // The index is needed because an ease may appear at more than one point, as OutQuad does,
        // and gtest wants unique names within a suite.
        return std::string(EaseName(info.param.ease)) + "_" + std::to_string(info.index);
    });

TEST(FlashEase, FollowsItsDocumentedFormula) {
    // Out-flash: 1 - (1 - t)^2 + A (1 - t) sin(pi P t); in-flash mirrors it; in-out joins halves.
    const float a = 0.3f;
    const float p = 4.0f;
    auto out = [&](float t) {
        return 1.0f - (1.0f - t) * (1.0f - t) + a * (1.0f - t) * std::sin(kPi * p * t);
    };
    for (float t : {0.1f, 0.37f, 0.5f, 0.81f, 0.95f}) {
        EXPECT_NEAR(EaseValue(Ease::OutFlash, t, a, p), out(t), 1e-5f) << t;
        EXPECT_NEAR(EaseValue(Ease::InFlash, t, a, p), 1.0f - out(1.0f - t), 1e-5f) << t;
        EXPECT_NEAR(EaseValue(Ease::Flash, t, a, p), t + a * (1.0f - t) * std::sin(kPi * p * t), 1e-5f) << t;
        // Each half runs over a doubled t. At t = 0.37 the in half stands at 0.74, so out is read
        // at 1 - 0.74 = 0.26. At t = 0.5 the second branch is taken and gives 0.5 + 0.5 * out(0) =
        // 0.5.
        const float inOut =
            t < 0.5f ? 0.5f * (1.0f - out(1.0f - 2.0f * t)) : 0.5f + 0.5f * out(2.0f * t - 1.0f);
        EXPECT_NEAR(EaseValue(Ease::InOutFlash, t, a, p), inOut, 1e-5f) << t;
    }
}

TEST(FlashEase, OvershootsTheTargetAndSettlesOnIt) {
    // Late in an out-flash the value goes past 1 and comes back; the swing dies towards the end.
    float highest = 0.0f;
    float lastSwing = 1.0f;
    for (int i = 800; i < 1000; ++i) {
        const float v = EaseValue(Ease::OutFlash, static_cast<float>(i) / 1000.0f);
        highest = std::max(highest, v);
        if (i >= 990) lastSwing = std::min(lastSwing, std::abs(v - 1.0f));
    }
    EXPECT_GT(highest, 1.0f);
    EXPECT_LT(lastSwing, 0.01f);
}

TEST(FlashEase, PlainFlashWigglesAlongTheLineWithinTheRange) {
    // It goes backwards between its swings, unlike any monotonic ease, without leaving 0..1.
    bool wentBack = false;
    float previous = 0.0f;
    for (int i = 1; i <= 1000; ++i) {
        const float v = EaseValue(Ease::Flash, static_cast<float>(i) / 1000.0f);
        wentBack = wentBack || v < previous;
        previous = v;
    }
    EXPECT_TRUE(wentBack);
}

TEST(FlashEase, ZeroParametersTakeTheDefaults) {
    for (float t : {0.2f, 0.6f}) {
        // The comparison is exact, not within a tolerance: leaving the parameters out must lead to
        // the same arithmetic as passing the named constants.
        EXPECT_EQ(EaseValue(Ease::InOutFlash, t),
                  EaseValue(Ease::InOutFlash, t, kFlashAmplitude, kFlashPeriod));
        EXPECT_EQ(EaseValue(Ease::OutElastic, t),
                  EaseValue(Ease::OutElastic, t, kElasticAmplitude, kElasticPeriod));
        EXPECT_EQ(EaseValue(Ease::OutBack, t), EaseValue(Ease::OutBack, t, kBackOvershoot));
    }
    // Without this check an EaseValue that ignored its parameters would pass the loop above.
    EXPECT_NE(EaseValue(Ease::OutFlash, 0.3f, 0.5f, 3.0f), EaseValue(Ease::OutFlash, 0.3f));
}

TEST(EaseNames, NameEveryEase) {
    EXPECT_STREQ(EaseName(Ease::OutQuad), "OutQuad");
    EXPECT_STREQ(EaseName(Ease::InOutFlash), "InOutFlash");
    // The value 200 stands for no ease while kEaseCount is at most 200, so the name must come from
    // a fallback.
    EXPECT_STREQ(EaseName(static_cast<Ease>(200)), "Unknown");
}

// ---------------------------------------------------------------- the table the tween pass uses

TEST_P(EveryEase, TableAgreesWithTheFormulaWhereItCoversTheEase) {
    const EaseTable& table = EaseTable::Get();
    // An ease the table does not cover must be one of the seven listed, so losing another ease
    // from the table fails here instead of being skipped unnoticed.
    if (!table.Covers(ease())) {
        // Only the elastic and flash eases are left to the formula.
        const bool expected = ease() == Ease::InElastic || ease() == Ease::OutElastic ||
                              ease() == Ease::InOutElastic || ease() == Ease::Flash ||
                              ease() == Ease::InFlash || ease() == Ease::OutFlash ||
                              ease() == Ease::InOutFlash;
        EXPECT_TRUE(expected) << EaseName(ease());
        return;
    }
    EXPECT_EQ(table.Evaluate(ease(), 0.0f), 0.0f);
    EXPECT_EQ(table.Evaluate(ease(), 1.0f), 1.0f);
    float worst = 0.0f;
    // The ends are compared exactly above, so only the inner points from 1/5000 to 4999/5000 are
    // left for the tolerance.
    for (int i = 1; i < 5000; ++i) {
        const float t = static_cast<float>(i) / 5000.0f;
        worst = std::max(worst, std::abs(table.Evaluate(ease(), t) - EaseValue(ease(), t)));
    }
    EXPECT_LT(worst, 2e-6f) << EaseName(ease());
}
