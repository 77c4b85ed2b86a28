#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// Mixes the game's cues into an interleaved 16-bit stereo stream. The frame thread calls Play; the
// audio device's thread (SDL's callback, or the browser's audio worklet feeding) calls Mix; a
// mutex guards the voices between them. Cues are made once, before the first Play.
class Mixer {
public:
    static constexpr std::size_t kMaxVoices = 16;

    explicit Mixer(int sampleRate = 48000);

    int SampleRate() const { return sampleRate_; }
    // Synthesizes every cue the game knows.
    void LoadCues();
    void AddCue(const std::string& name, std::vector<float> samples);
    bool HasCue(std::string_view name) const;

    // Starts a voice; a cue it does not know is ignored (false). With every voice busy the oldest
    // gives way. A pitch of 2 plays an octave higher and half as long.
    bool Play(std::string_view cue, float pitch, float volume);
    // Silence from now on: paused or muted games play nothing, not even a cue's tail.
    void StopAll();
    std::size_t VoiceCount() const;

    // Fills `frames` stereo frames (2 × frames samples); silence where no voice plays.
    void Mix(std::int16_t* out, std::size_t frames);

private:
    struct Voice {
        const std::vector<float>* samples;
        double position;
        float step;
        float volume;
    };

    int sampleRate_;
    std::unordered_map<std::string, std::vector<float>> cues_;
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    std::vector<float> scratch_;
};

} // namespace platform
