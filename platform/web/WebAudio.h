#pragma once

#include "platform/audio/Mixer.h"

#include <string_view>

namespace platform {

// The sound output of the page: the game's mixer feeding Web Audio. Browsers let a page make sound
// only after the player touched it, so the page's script starts the audio context on the first
// touch, click or key and tells this class; until then cues are dropped (nobody would hear them,
// and they must not all ring at once later). Plays exactly while the world has an active, enabled
// listener and the game is not paused, as on the desktop.
class WebAudio {
public:
    // Makes the cues and hands the mixer to the page's script.
    void Open();
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    void Play(std::string_view cue, float pitch, float volume);
    Mixer& GetMixer() { return mixer_; }

private:
    Mixer mixer_;
    bool enabled_ = false;
};

} // namespace platform
