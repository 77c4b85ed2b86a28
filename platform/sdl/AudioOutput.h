#pragma once

#include <cstdint>
#include <string_view>

#include "platform/audio/Mixer.h"

namespace platform {

// The sound output: SDL's audio device fed by the game's mixer. It plays exactly while the
// world has an active, enabled audio listener (the game's sound setting turns the main camera's
// listener off) and the game is not paused; switching it off silences what still rings. Without
// an audio device (a machine with no sound card) the run goes on silent after one log line, and
// the switch is still kept.
class AudioOutput {
public:
    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    // False when no device could be opened; `why` then says what the system answered.
    bool Open(std::string* why = nullptr);
    void Close();
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    bool HasDevice() const { return device_ != 0; }

    // A cue asked for by the game; ignored while switched off.
    void Play(std::string_view cue, float pitch, float volume);
    Mixer& GetMixer() { return mixer_; }

private:
    Mixer mixer_;
    std::uint32_t device_ = 0;
    bool subsystem_ = false;
    bool enabled_ = false;
};

} // namespace platform
