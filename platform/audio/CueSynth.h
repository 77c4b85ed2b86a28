#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The game's sound effects, made by code at start-up so that no sample file ships: each cue is a
// few sine partials, pitch sweeps and noise shaped by an envelope, mono, at the mixer's rate.
// Peaks stay at or below kCuePeak so that a handful of voices mix without clipping.
constexpr float kCuePeak = 0.5f;

// The names of every cue the synthesizer knows, in a fixed order.
const std::vector<std::string>& CueNames();

// The samples of one cue; empty for a name it does not know.
std::vector<float> SynthesizeCue(std::string_view name, int sampleRate);

} // namespace platform
