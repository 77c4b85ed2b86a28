#pragma once

#include <cstdint>

namespace engine {

// The shape of a tween's progress over its duration. Every ease maps 0 to 0 and 1 to 1 exactly,
// so a tween lands on its end value whatever its ease; in between, back, elastic and flash eases
// leave the 0..1 range on purpose.
enum class Ease : std::uint8_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
    Flash,
    InFlash,
    OutFlash,
    InOutFlash,
};

inline constexpr int kEaseCount = static_cast<int>(Ease::InOutFlash) + 1;
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// Default shape parameters, used where a tween gives 0 for them.
inline constexpr float kBackOvershoot = 1.70158f;
inline constexpr float kElasticAmplitude = 1.0f;
inline constexpr float kElasticPeriod = 0.3f;
inline constexpr float kFlashAmplitude = 0.2f;
inline constexpr float kFlashPeriod = 5.0f; // odd: the last swing goes past the target

// Progress at time fraction t (clamped to 0..1). `amplitude` is the overshoot of back eases and
// the amplitude of elastic and flash eases; `period` is the elastic period (a fraction of the
// duration) and the number of flash half-waves. 0 picks the default of each.
float EaseValue(Ease ease, float t, float amplitude = 0.0f, float period = 0.0f);

// "OutQuad" for Ease::OutQuad; "Unknown" past the end.
const char* EaseName(Ease ease);

} // namespace engine
