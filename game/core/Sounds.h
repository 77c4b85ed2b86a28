#pragma once

// The names of the game's sound cues. The front-end synthesizes each at start-up; a component
// plays one with engine::AudioSource::PlayFrom(*this, Sounds::kPickup).
namespace Sounds {

inline constexpr const char* kPickup = "pickup";      // an item lands on a carry stack
inline constexpr const char* kDrop = "drop";          // an item goes into a machine or the bin
inline constexpr const char* kPress = "press";        // a machine presses a part
inline constexpr const char* kFit = "fit";            // a part is fitted to a car
inline constexpr const char* kCarPop = "carpop";      // a car's stage is complete
inline constexpr const char* kSpray = "spray";        // the paint machine sprays
inline constexpr const char* kBill = "bill";          // a money bill is collected
inline constexpr const char* kPurchase = "purchase";  // a buy zone is paid off
inline constexpr const char* kUpgrade = "upgrade";    // an upgrade is bought

// A run of pickups or bills rises by this much pitch per item, up to kMaxRunPitch.
inline constexpr float kRunPitchStep = 0.04f;
inline constexpr float kMaxRunPitch = 1.6f;

inline float RunPitch(int indexInRun) {
    const float p = 1.0f + kRunPitchStep * static_cast<float>(indexInRun < 0 ? 0 : indexInRun);
    return p < kMaxRunPitch ? p : kMaxRunPitch;
}

} // namespace Sounds
