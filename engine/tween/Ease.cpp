#include "engine/tween/Ease.h"

#include "engine/tween/EaseCurve.h"

#include <cmath>

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = kPi * 2.0f;

// The phase shift that makes an elastic wave of amplitude a start (or end) at exactly 0; an
// amplitude below 1 cannot reach the target, so it is raised to 1.
void ElasticShape(float& a, float p, float& s) {
    if (a < 1.0f) {
        a = 1.0f;
        s = p / 4.0f;
    } else {
        s = p / kTwoPi * std::asin(1.0f / a);
    }
}

// Out-flash: an out-quadratic approach with a sine wave on top whose envelope (1 - t) dies at the
// end, so the value overshoots the target and settles on it. The other three derive from it.
float OutFlash(float t, float a, float halfWaves) {
    const float u = 1.0f - t;
    return 1.0f - u * u + a * u * std::sin(kPi * halfWaves * t);
}

} // namespace

namespace detail {

float EaseTranscendental(Ease ease, float t, float amplitude, float period) {
    switch (ease) {
    case Ease::InExpo: return std::exp2(10.0f * (t - 1.0f));
    case Ease::OutExpo: return 1.0f - std::exp2(-10.0f * t);
    case Ease::InOutExpo:
        return t < 0.5f ? 0.5f * std::exp2(20.0f * t - 10.0f) : 1.0f - 0.5f * std::exp2(10.0f - 20.0f * t);
    case Ease::InElastic:
    case Ease::OutElastic:
    case Ease::InOutElastic: {
        float a = amplitude != 0.0f ? amplitude : kElasticAmplitude;
        const float p = period != 0.0f ? period : kElasticPeriod;
        float s = 0.0f;
        ElasticShape(a, p, s);
        const float w = kTwoPi / p;
        if (ease == Ease::InElastic) {
            const float u = t - 1.0f;
            return -(a * std::exp2(10.0f * u) * std::sin((u - s) * w));
        }
        if (ease == Ease::OutElastic) return a * std::exp2(-10.0f * t) * std::sin((t - s) * w) + 1.0f;
        const float u = 2.0f * t - 1.0f;
        if (u < 0.0f) return -0.5f * (a * std::exp2(10.0f * u) * std::sin((u - s) * w));
        return 0.5f * a * std::exp2(-10.0f * u) * std::sin((u - s) * w) + 1.0f;
    }
    case Ease::Flash:
    case Ease::InFlash:
    case Ease::OutFlash:
    case Ease::InOutFlash: {
        const float a = amplitude != 0.0f ? amplitude : kFlashAmplitude;
        const float h = period != 0.0f ? period : kFlashPeriod;
        switch (ease) {
        case Ease::Flash: return t + a * (1.0f - t) * std::sin(kPi * h * t);
        case Ease::InFlash: return 1.0f - OutFlash(1.0f - t, a, h);
        case Ease::OutFlash: return OutFlash(t, a, h);
        default:
            return t < 0.5f ? 0.5f * (1.0f - OutFlash(1.0f - 2.0f * t, a, h))
                            : 0.5f + 0.5f * OutFlash(2.0f * t - 1.0f, a, h);
        }
    }
    default: return t;
    }
}

} // namespace detail

float EaseValue(Ease ease, float t, float amplitude, float period) {
    return detail::EaseCurve(ease, t, amplitude, period);
}

const char* EaseName(Ease ease) {
    static const char* const kNames[kEaseCount] = {
        "Linear",    "InSine",     "OutSine",     "InOutSine", "InQuad",    "OutQuad",    "InOutQuad",
        "InCubic",   "OutCubic",   "InOutCubic",  "InQuart",   "OutQuart",  "InOutQuart", "InQuint",
        "OutQuint",  "InOutQuint", "InExpo",      "OutExpo",   "InOutExpo", "InCirc",     "OutCirc",
        "InOutCirc", "InBack",     "OutBack",     "InOutBack", "InElastic", "OutElastic", "InOutElastic",
        "InBounce",  "OutBounce",  "InOutBounce", "Flash",     "InFlash",   "OutFlash",   "InOutFlash",
    };
    const int i = static_cast<int>(ease);
    return i >= 0 && i < kEaseCount ? kNames[i] : "Unknown";
}

} // namespace engine
