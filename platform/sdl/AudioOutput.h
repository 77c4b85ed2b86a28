#pragma once

#include <cstdint>

namespace platform {

// The sound output and its switch. There is no sound content yet, so the device plays silence;
// what matters now is that it runs exactly while the world has an active, enabled audio listener
// (the game's sound setting turns the main camera's listener off). Without an audio device the
// switch is still kept, and nothing is heard either way.
class AudioOutput {
public:
    AudioOutput() = default;
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;
    ~AudioOutput();

    // False when no device could be opened (the run goes on silent).
    bool Open();
    void Close();
    void SetEnabled(bool enabled);
    bool Enabled() const { return enabled_; }
    bool HasDevice() const { return device_ != 0; }

private:
    std::uint32_t device_ = 0;
    bool subsystem_ = false;
    bool enabled_ = false;
};

} // namespace platform
