// Floating-point exceptions are never unmasked in this program. Without saying so GCC keeps a
// comparison that picks between two values behind a branch (in case it traps), and a loop with a
// branch in it is not turned into vector code; Clang assumes it already. It comes before the
// includes so that the inline functions this file uses (the sine series) are made with the same
// option, or GCC would not inline them here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-trapping-math")
#endif

#include "engine/tween/TweenLane.h"

#include "engine/tween/EaseCurve.h"
#include "engine/tween/EaseTable.h"
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace engine {

namespace {

constexpr double kEps = TweenManager::kTimeEpsilon;

// The eases once more, each as straight-line arithmetic on t in 0..1 with every branch of the
// formula worked out and the right one picked, so that a loop over a lane has no jump in it and
// the compiler can run it on vectors. Each keeps the order of operations of EaseCurve, so the
// lane and the general way write the same bits; only the exponential eases come from EaseTable,
// as a library call would stop the vector code.
inline float OutBounce(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    const bool a = t < 1.0f / d;
    const bool b = t < 2.0f / d;
    const bool c = t < 2.5f / d;
    const float shift = a ? 0.0f : b ? 1.5f / d : c ? 2.25f / d : 2.625f / d;
    const float lift = a ? 0.0f : b ? 0.75f : c ? 0.9375f : 0.984375f;
    const float u = t - shift;
    return n * u * u + lift;
}

// The square root of x (0..1) for the circular eases, by Newton's steps from a first guess read
// off the bits of x: plain arithmetic, so that those lanes run as vector code too (a call of
// sqrt keeps GCC from it while errno may be set). Three steps take the guess's 4 % to within a
// float's rounding; the general way's std::sqrt may differ in the last bit.
inline float Root(float x) {
    const float v = x > 1e-30f ? x : 1e-30f;
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits = 0x1fbd1df5u + (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof y);
    y = 0.5f * (y + v / y);
    y = 0.5f * (y + v / y);
    y = 0.5f * (y + v / y);
    return x > 1e-30f ? y : 0.0f;
}

template <Ease E>
inline float Curve(float t) {
    using detail::SinQuarterTurn;
    constexpr float s = kBackOvershoot;
    if constexpr (E == Ease::Linear) {
        return t;
    } else if constexpr (E == Ease::InSine) {
        return 1.0f - SinQuarterTurn(1.0f - t);
    } else if constexpr (E == Ease::OutSine) {
        return SinQuarterTurn(t);
    } else if constexpr (E == Ease::InOutSine) {
        const float q = SinQuarterTurn(t);
        return q * q;
    } else if constexpr (E == Ease::InQuad) {
        return t * t;
    } else if constexpr (E == Ease::OutQuad) {
        return t * (2.0f - t);
    } else if constexpr (E == Ease::InOutQuad) {
        const float in = 2.0f * t * t;
        const float out = -1.0f + (4.0f - 2.0f * t) * t;
        return t < 0.5f ? in : out;
    } else if constexpr (E == Ease::InCubic) {
        return t * t * t;
    } else if constexpr (E == Ease::OutCubic) {
        const float u = t - 1.0f;
        return u * u * u + 1.0f;
    } else if constexpr (E == Ease::InOutCubic) {
        const float in = 4.0f * t * t * t;
        const float u = 2.0f * t - 2.0f;
        const float out = 0.5f * u * u * u + 1.0f;
        return t < 0.5f ? in : out;
    } else if constexpr (E == Ease::InQuart) {
        return t * t * t * t;
    } else if constexpr (E == Ease::OutQuart) {
        const float u = t - 1.0f;
        return 1.0f - u * u * u * u;
    } else if constexpr (E == Ease::InOutQuart) {
        const float in = 8.0f * t * t * t * t;
        const float u = t - 1.0f;
        const float out = 1.0f - 8.0f * u * u * u * u;
        return t < 0.5f ? in : out;
    } else if constexpr (E == Ease::InQuint) {
        return t * t * t * t * t;
    } else if constexpr (E == Ease::OutQuint) {
        const float u = t - 1.0f;
        return 1.0f + u * u * u * u * u;
    } else if constexpr (E == Ease::InOutQuint) {
        const float in = 16.0f * t * t * t * t * t;
        const float u = 2.0f * t - 2.0f;
        const float out = 0.5f * u * u * u * u * u + 1.0f;
        return t < 0.5f ? in : out;
    } else if constexpr (E == Ease::InCirc) {
        return 1.0f - Root(1.0f - t * t);
    } else if constexpr (E == Ease::OutCirc) {
        return Root((2.0f - t) * t);
    } else if constexpr (E == Ease::InOutCirc) {
        const float in = 0.5f * (1.0f - Root(1.0f - 4.0f * t * t));
        const float u = 2.0f - 2.0f * t;
        const float out = 0.5f * (Root(1.0f - u * u) + 1.0f);
        return t < 0.5f ? in : out;
    } else if constexpr (E == Ease::InBack) {
        return t * t * ((s + 1.0f) * t - s);
    } else if constexpr (E == Ease::OutBack) {
        const float u = t - 1.0f;
        return u * u * ((s + 1.0f) * u + s) + 1.0f;
    } else if constexpr (E == Ease::InOutBack) {
        constexpr float s2 = kBackOvershoot * 1.525f;
        const float u = 2.0f * t;
        const float in = 0.5f * (u * u * ((s2 + 1.0f) * u - s2));
        const float v = u - 2.0f;
        const float out = 0.5f * (v * v * ((s2 + 1.0f) * v + s2) + 2.0f);
        return u < 1.0f ? in : out;
    } else if constexpr (E == Ease::InBounce) {
        return 1.0f - OutBounce(1.0f - t);
    } else if constexpr (E == Ease::OutBounce) {
        return OutBounce(t);
    } else if constexpr (E == Ease::InOutBounce) {
        const float in = 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t));
        const float out = 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
        return t < 0.5f ? in : out;
    } else if constexpr (E == Ease::InExpo || E == Ease::OutExpo || E == Ease::InOutExpo) {
        return EaseTable::Get().Evaluate(E, t);
    } else {
        return detail::EaseCurve(E, t, 0.0f, 0.0f); // never in a lane (TweenLane::Serves)
    }
}

// Exactly 0 and 1 at the ends, like EaseValue.
template <Ease E>
inline float LaneEase(float t) {
    const float inside = t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    const float v = Curve<E>(inside);
    return t > 0.0f ? (t >= 1.0f ? 1.0f : v) : 0.0f;
}

// One frame of every tween of a lane. Each step is the general way's (TweenManager::Step) for a
// tween that neither ends nor needs a call: the time is summed in double and compared within the
// margin; a loop boundary crossed once, with a loop left to start, begins the next loop here
// (a yoyo turns round); anything else is left to the general way with the time summed but not
// spent (kLeaves), so that it sees the frame as if it had run it whole.
//
// The lane goes in blocks: the arithmetic of a block runs as vector code into small arrays that
// stay in the first-level cache, then the block's results are copied into the lane's records (the
// vectoriser does not write records of four fields).
template <Ease E>
void AdvanceLane(TweenLane& lane, double dt) {
    constexpr std::size_t kBlock = 256;
    alignas(64) float valueX[kBlock];
    alignas(64) float valueY[kBlock];
    alignas(64) float valueZ[kBlock];
    alignas(64) std::int32_t status[kBlock];
    const std::size_t n = lane.Size();
    for (std::size_t base = 0; base < n; base += kBlock) {
        const std::size_t m = std::min(kBlock, n - base);
        double* __restrict elapsed = lane.elapsed.data() + base;
        const float* __restrict duration = lane.duration.data() + base;
        const float* __restrict fromX = lane.fromX.data() + base;
        const float* __restrict fromY = lane.fromY.data() + base;
        const float* __restrict fromZ = lane.fromZ.data() + base;
        const float* __restrict toX = lane.toX.data() + base;
        const float* __restrict toY = lane.toY.data() + base;
        const float* __restrict toZ = lane.toZ.data() + base;
        std::int32_t* __restrict loopsLeft = lane.loopsLeft.data() + base;
        std::int32_t* __restrict turn = lane.turn.data() + base;
        for (std::size_t i = 0; i < m; ++i) {
            const float d = duration[i];
            const double e = elapsed[i] + dt;
            const bool crosses = e + kEps >= static_cast<double>(d);
            const double next = e - static_cast<double>(d);
            const std::int32_t left = loopsLeft[i];
            const bool turns = crosses & (left != 0) & (next + kEps < static_cast<double>(d));
            const bool runs = !crosses | turns;
            const double now = turns ? next : e;
            const std::int32_t t = turns ? turn[i] ^ (turn[i] >> 1) : turn[i];
            elapsed[i] = now;
            turn[i] = t;
            // Sums of truth values rather than choices: the vectoriser takes these (kRuns + 1 = kTurned).
            loopsLeft[i] = left - static_cast<std::int32_t>(turns && left > 0);
            status[i] = static_cast<std::int32_t>(runs) + static_cast<std::int32_t>(turns);
            const float forward = static_cast<float>(now) / d;
            const float linear = (t & TweenLane::kBack) ? 1.0f - forward : forward;
            const float f = LaneEase<E>(linear);
            const float g = 1.0f - f;
            valueX[i] = fromX[i] * g + toX[i] * f;
            valueY[i] = fromY[i] * g + toY[i] * f;
            valueZ[i] = fromZ[i] * g + toZ[i] * f;
        }
        TweenLane::Result* results = lane.results.data() + base;
        for (std::size_t i = 0; i < m; ++i) {
            results[i].value = vec3(valueX[i], valueY[i], valueZ[i]);
            results[i].status = status[i];
        }
    }
}

using LaneKernel = void (*)(TweenLane&, double);

template <std::size_t... I>
constexpr auto MakeKernels(std::index_sequence<I...>) {
    return std::array<LaneKernel, sizeof...(I)>{&AdvanceLane<static_cast<Ease>(I)>...};
}

const std::array<LaneKernel, kEaseCount> kKernels = MakeKernels(std::make_index_sequence<kEaseCount>{});

} // namespace

bool TweenLane::Serves(Ease ease) {
    return EaseTable::Get().Covers(ease);
}

std::uint32_t TweenLane::Add(const Entry& e) {
    slot.push_back(e.slot);
    elapsed.push_back(e.elapsed);
    duration.push_back(e.duration);
    fromX.push_back(e.from.x);
    fromY.push_back(e.from.y);
    fromZ.push_back(e.from.z);
    toX.push_back(e.to.x);
    toY.push_back(e.to.y);
    toZ.push_back(e.to.z);
    loopsLeft.push_back(e.loopsLeft);
    turn.push_back(e.turn);
    results.emplace_back();
    return static_cast<std::uint32_t>(slot.size() - 1);
}

std::uint32_t TweenLane::RemoveAt(std::uint32_t index) {
    const std::size_t last = slot.size() - 1;
    std::uint32_t moved = kNone;
    if (index != last) {
        moved = slot[last];
        slot[index] = slot[last];
        elapsed[index] = elapsed[last];
        duration[index] = duration[last];
        fromX[index] = fromX[last];
        fromY[index] = fromY[last];
        fromZ[index] = fromZ[last];
        toX[index] = toX[last];
        toY[index] = toY[last];
        toZ[index] = toZ[last];
        loopsLeft[index] = loopsLeft[last];
        turn[index] = turn[last];
        results[index] = results[last];
    }
    slot.pop_back();
    elapsed.pop_back();
    duration.pop_back();
    fromX.pop_back();
    fromY.pop_back();
    fromZ.pop_back();
    toX.pop_back();
    toY.pop_back();
    toZ.pop_back();
    loopsLeft.pop_back();
    turn.pop_back();
    results.pop_back();
    return moved;
}

void TweenLane::Advance(double frameTime) {
    kKernels[static_cast<std::size_t>(ease_)](*this, frameTime);
}

} // namespace engine
