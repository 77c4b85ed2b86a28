#pragma once

#include "engine/data/Asset.h"

#include <cstddef>
#include <vector>

namespace engine {

class World;

// The world's haptic pulses. The game asks for a pulse of some milliseconds; the engine counts it
// and queues it for the front-end, which forwards the queue to the device each frame (a headless
// run only counts). The queue keeps the latest kMaxPending pulses when nobody drains it.
//
// One per world, made on first use and kept in the world's asset cache under kName.
class Haptics : public Asset {
public:
    static constexpr const char* kName = "engine.haptics";
    static constexpr std::size_t kMaxPending = 64;

    static Haptics& Of(World& world);

    // A negative duration counts as 0.
    void Pulse(int milliseconds);
    int PulseCount() const { return count_; }
    int LastDuration() const { return last_; }
    // The pulses asked for since the last call, oldest first.
    std::vector<int> TakePending();

private:
    std::vector<int> pending_;
    int count_ = 0;
    int last_ = 0;
};

} // namespace engine
