#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"

#include <cstdint>

namespace engine {

enum class ParticleStopAction { None, Deactivate, Destroy };

// An effect as data: the front-end simulates and draws the particles from these settings and the
// time since the system last started; the engine keeps only whether it plays. A system plays on
// activation when playOnAwake is set; a non-looping one stops by itself in the first frame in
// which `duration` seconds have passed since it started. Stopping (by itself or by Stop) runs the
// stop action: Deactivate switches the system's own object off, Destroy destroys it (a one-shot
// effect nothing pools). Deactivation stops a system without its stop action.
class ParticleSystem : public Component {
public:
    bool playOnAwake = true;
    bool looping = true;
    float duration = 5.0f;
    ParticleStopAction stopAction = ParticleStopAction::None;
    Color startColor{1.0f};
    float startLifetime = 1.0f;
    float startSpeed = 5.0f;
    float startSize = 1.0f;
    float rateOverTime = 10.0f;
    int burstCount = 0;
    float gravity = 0.0f;

    static void Describe(Fields<ParticleSystem>& f);

    // Starts (or restarts) from time 0, with every active system below it unless told otherwise.
    // A system on an inactive object does not start.
    void Play() { Play(true); }
    void Play(bool withChildren);
    void Stop() { Stop(true); }
    void Stop(bool withChildren);
    bool IsPlaying() const { return playing_; }
    // Seconds since the last start, while playing.
    float Time() const { return static_cast<float>(time_); }
    // How many times it has started: the front-end restarts its simulation when this changes.
    std::uint32_t PlayCount() const { return playCount_; }

    void SetStartColor(const Color& c) { startColor = c; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void OnFrame() override;

private:
    void Finish();

    bool playing_ = false;
    double time_ = 0.0;
    std::uint64_t startFrame_ = 0;
    std::uint32_t playCount_ = 0;
};

} // namespace engine
