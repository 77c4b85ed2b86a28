/*
 * Plays cues by resampling: Play adds a voice that points into the cue table, and Mix advances the
 * voices, sums them in a float buffer, drops the finished ones and writes the clipped sum to both
 * channels. One mutex covers cues and voices, so the two can run on different threads.
 */
#include "platform/audio/Mixer.h"

#include "platform/audio/CueSynth.h"

#include <algorithm>
#include <cmath>

namespace platform {

Mixer::Mixer(int sampleRate) : sampleRate_(sampleRate > 0 ? sampleRate : 48000) {
    // Play never lets the list grow past kMaxVoices, so adding a voice does not reallocate it.
    voices_.reserve(kMaxVoices);
}

void Mixer::LoadCues() {
    // Each cue is synthesized before AddCue takes the lock, so the mutex is not held during the
    // slow part.
    for (const std::string& name : CueNames()) AddCue(name, SynthesizeCue(name, sampleRate_));
}

void Mixer::AddCue(const std::string& name, std::vector<float> samples) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A voice may be reading the old samples: replacing a cue stops every voice.
    voices_.clear();
    cues_[name] = std::move(samples);
}

bool Mixer::HasCue(std::string_view name) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cues_.find(std::string(name)) != cues_.end();
}

bool Mixer::Play(std::string_view cue, float pitch, float volume) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = cues_.find(std::string(cue));
    // An empty cue is refused because Mix computes size() - 1, which would wrap around at zero.
    if (it == cues_.end() || it->second.empty()) return false;
    if (!std::isfinite(pitch) || pitch <= 0.0f) pitch = 1.0f;
    if (!std::isfinite(volume)) volume = 1.0f;
    // Voices stay in the order they were started, so the first is the oldest.
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
    voices_.push_back({&it->second, 0.0, pitch, std::clamp(volume, 0.0f, 1.0f)});
    return true;
}

void Mixer::StopAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    voices_.clear();
}

std::size_t Mixer::VoiceCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return voices_.size();
}

void Mixer::Mix(std::int16_t* out, std::size_t frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (scratch_.size() < frames) scratch_.resize(frames);
    std::fill(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(frames), 0.0f);
    for (Voice& v : voices_) {
        const std::vector<float>& s = *v.samples;
        const double last = static_cast<double>(s.size() - 1);
        for (std::size_t i = 0; i < frames && v.position <= last; ++i) {
            // Linear interpolation between neighbouring samples carries the pitch.
            const auto at = static_cast<std::size_t>(v.position);
            const float frac = static_cast<float>(v.position - static_cast<double>(at));
            const float next = at + 1 < s.size() ? s[at + 1] : 0.0f;
            scratch_[i] += (s[at] + (next - s[at]) * frac) * v.volume;
            // At pitch 2 a cue of 100 samples is read at 0, 2 and so on up to 98, and ends after
            // 50 frames.
            v.position += v.step;
        }
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return v.position > static_cast<double>(v.samples->size() - 1); }),
                  voices_.end());
    for (std::size_t i = 0; i < frames; ++i) {
        // Three voices at 0.5 add up to 1.5, which is cut to 1.0 and written as 32767.
        const float clipped = std::clamp(scratch_[i], -1.0f, 1.0f);
        const auto value = static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
        out[2 * i] = value;
        out[2 * i + 1] = value;
    }
}

} // namespace platform
