#include "platform/audio/CueSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace platform {

namespace {

constexpr float kTau = 6.28318530718f;

// A cue is described by its length and a function of time (seconds) and progress (0..1).
struct Recipe {
    const char* name;
    float seconds;
    std::function<float(float t, float u, float noise)> sample;
};

// Attack of `a` seconds, then exponential decay with time constant `d`.
float Envelope(float t, float a, float d) {
    const float attack = a > 0.0f ? std::min(1.0f, t / a) : 1.0f;
    return attack * std::exp(-std::max(0.0f, t - a) / d);
}

// The phase of a sweep from f0 to f1 Hz over `seconds`, exponential in frequency (heard as even).
float SweepPhase(float t, float f0, float f1, float seconds) {
    const float k = std::log(f1 / f0) / seconds;
    return kTau * f0 * (std::exp(k * t) - 1.0f) / k;
}

const std::vector<Recipe>& Recipes() {
    static const std::vector<Recipe> recipes = {
        // A soft pop: a short upward chirp (the stack raises its pitch item by item).
        {"pickup", 0.07f,
         [](float t, float, float) { return std::sin(SweepPhase(t, 520.0f, 880.0f, 0.07f)) * Envelope(t, 0.004f, 0.02f); }},
        // Dropping into a machine: a lower, duller knock.
        {"drop", 0.09f,
         [](float t, float, float n) {
             return (std::sin(SweepPhase(t, 320.0f, 170.0f, 0.09f)) + 0.15f * n) * Envelope(t, 0.002f, 0.03f);
         }},
        // The press: a heavy thump with a burst of noise.
        {"press", 0.28f,
         [](float t, float, float n) {
             return (std::sin(SweepPhase(t, 110.0f, 55.0f, 0.28f)) * Envelope(t, 0.003f, 0.09f) +
                     0.4f * n * Envelope(t, 0.001f, 0.02f));
         }},
        // A part fitted to a car: a bright two-tone tick.
        {"fit", 0.12f,
         [](float t, float, float) {
             return (0.6f * std::sin(kTau * 1320.0f * t) + 0.4f * std::sin(kTau * 1980.0f * t)) *
                    Envelope(t, 0.002f, 0.035f);
         }},
        // A car's stage done: a round pop that rises.
        {"carpop", 0.16f,
         [](float t, float, float) { return std::sin(SweepPhase(t, 300.0f, 1100.0f, 0.16f)) * Envelope(t, 0.006f, 0.05f); }},
        // The paint spray: a hiss that swells and fades.
        {"spray", 0.6f, [](float, float u, float n) { return n * std::sin(3.14159265f * u) * 0.8f; }},
        // A bill collected: a small coin ring (a run rises in pitch).
        {"bill", 0.1f,
         [](float t, float, float) {
             return (0.7f * std::sin(kTau * 1560.0f * t) + 0.3f * std::sin(kTau * 2340.0f * t)) *
                    Envelope(t, 0.001f, 0.03f);
         }},
        // A purchase complete: three rising notes.
        {"purchase", 0.36f,
         [](float t, float, float) {
             static constexpr float notes[3] = {523.25f, 659.25f, 783.99f};
             const int i = std::min(2, static_cast<int>(t / 0.12f));
             const float local = t - 0.12f * static_cast<float>(i);
             return std::sin(kTau * notes[i] * local) * Envelope(local, 0.004f, 0.06f);
         }},
        // An upgrade: a long rising sweep with a little vibrato.
        {"upgrade", 0.4f,
         [](float t, float u, float) {
             const float vibrato = 0.02f * std::sin(kTau * 9.0f * t);
             return std::sin(SweepPhase(t, 400.0f, 1500.0f, 0.4f) * (1.0f + vibrato)) * std::sin(3.14159265f * u);
         }},
        // A button: the shortest click.
        {"click", 0.025f,
         [](float t, float, float) { return std::sin(kTau * 2000.0f * t) * Envelope(t, 0.0005f, 0.006f); }},
    };
    return recipes;
}

} // namespace

const std::vector<std::string>& CueNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Recipe& r : Recipes()) out.emplace_back(r.name);
        return out;
    }();
    return names;
}

std::vector<float> SynthesizeCue(std::string_view name, int sampleRate) {
    const auto& recipes = Recipes();
    const auto it = std::find_if(recipes.begin(), recipes.end(), [&](const Recipe& r) { return name == r.name; });
    if (it == recipes.end() || sampleRate <= 0) return {};
    const auto count = static_cast<std::size_t>(std::lround(it->seconds * static_cast<float>(sampleRate)));
    std::vector<float> out(count);
    // A fixed noise generator, so every start makes the same sounds.
    std::uint32_t state = 0x9E3779B9u;
    float peak = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        const float noise = static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
        const float t = static_cast<float>(i) / static_cast<float>(sampleRate);
        const float u = count > 1 ? static_cast<float>(i) / static_cast<float>(count - 1) : 0.0f;
        out[i] = it->sample(t, u, noise);
        peak = std::max(peak, std::fabs(out[i]));
    }
    // The tail fades over the last 2 ms so no cue ends in a click.
    const std::size_t fade = std::min(count, static_cast<std::size_t>(sampleRate / 500));
    for (std::size_t i = 0; i < fade; ++i) out[count - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    if (peak > 0.0f)
        for (float& s : out) s *= kCuePeak / peak;
    return out;
}

} // namespace platform
