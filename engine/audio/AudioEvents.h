#pragma once

#include "engine/data/Asset.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class World;

// One sound asked for: which cue, how high (1 = as synthesized) and how loud, in which frame.
struct SoundRequest {
    std::string cue;
    float pitch = 1.0f;
    float volume = 1.0f;
    std::uint64_t frame = 0;
};

// The world's sound requests, drained each frame by the front-end (a mixer in a window or a
// browser, a recording sink in a headless run). Sound is heard only through an active audio
// listener: listeners count themselves in and out here, and a request made while none is active
// is dropped at once rather than played late, so muting the game's sound setting is silence.
// The queue keeps the latest kMaxPending requests when nobody drains it.
//
// One per world, made on first use and kept in the world's asset cache under kName.
class AudioEvents : public Asset {
public:
    static constexpr const char* kName = "engine.audio";
    static constexpr std::size_t kMaxPending = 64;

    static AudioEvents& Of(World& world);

    // Pitch and volume are clamped to [0.25, 4] and [0, 1]; a non-finite value counts as 1.
    void Play(std::string_view cue, float pitch, float volume, std::uint64_t frame);
    bool Audible() const { return listeners_ > 0; }
    int PlayedCount() const { return played_; }
    // Moves the requests made since the last call into `out` (cleared first), oldest first;
    // reusing one vector keeps a quiet frame free of allocations.
    void TakePending(std::vector<SoundRequest>& out);

    void ListenerActivated() { ++listeners_; }
    void ListenerDeactivated() {
        if (listeners_ > 0) --listeners_;
    }

private:
    std::vector<SoundRequest> pending_;
    int listeners_ = 0;
    int played_ = 0;
};

} // namespace engine
