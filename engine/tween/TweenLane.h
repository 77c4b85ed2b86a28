#pragma once

#include "engine/core/Math.h"
#include "engine/tween/Ease.h"

#include <cstdint>
#include <vector>

namespace engine {

// The running plain moves and scales of one ease (no calls, an ease of default shape), kept as one
// array per field. The tween pass works out a whole lane's values in one loop with the ease fixed,
// which the compiler turns into vector code (four tweens at a time and more); the writes to the
// targets are made afterwards by the manager, in creation order across all lanes.
//
// A lane only caches the per-frame state of tweens whose slots in the manager keep everything
// else; the manager hands a tween back to its slot when it leaves the lane.
class TweenLane {
public:
    // What the lane's pass decided for one tween.
    enum Status : std::int32_t {
        kLeaves = 0, // ends or needs the general way this frame: nothing to write, time summed only
        kRuns = 1,   // write the value
        kTurned = 2, // write the value; it began its next loop this frame
    };
    // One tween's result of the last Advance.
    struct Result {
        vec3 value{0.0f};
        std::int32_t status = kLeaves;
    };
    // `turn` bits.
    static constexpr std::int32_t kBack = 1; // running end to start (an odd loop of a yoyo)
    static constexpr std::int32_t kYoyo = 2;
    static constexpr std::uint32_t kNone = 0xffffffffu;

    struct Entry {
        std::uint32_t slot = 0;
        double elapsed = 0;
        float duration = 0;
        vec3 from{0.0f};
        vec3 to{0.0f};
        std::int32_t loopsLeft = 0; // loop starts still allowed; -1: endless
        std::int32_t turn = 0;
    };

    explicit TweenLane(Ease ease) : ease_(ease) {}

    // True for the eases a lane can run: those of default shape but the elastic and flash ones.
    static bool Serves(Ease ease);

    std::size_t Size() const { return slot.size(); }
    // Answers the tween's place in the lane.
    std::uint32_t Add(const Entry& e);
    // Removes the tween at `index` by moving the last into its place; answers the slot number of
    // the one moved (kNone when it was the last).
    std::uint32_t RemoveAt(std::uint32_t index);
    // The frame's work for every tween of the lane: time, loop turns and the eased value.
    void Advance(double frameTime);

    // --- per tween
    std::vector<std::uint32_t> slot; // the tween's place in the manager's slots
    std::vector<double> elapsed;     // time into the current loop
    std::vector<float> duration;
    std::vector<float> fromX, fromY, fromZ, toX, toY, toZ;
    std::vector<std::int32_t> loopsLeft;
    std::vector<std::int32_t> turn;
    std::vector<Result> results; // of the last Advance; moved with their tweens

private:
    Ease ease_;
};

} // namespace engine
