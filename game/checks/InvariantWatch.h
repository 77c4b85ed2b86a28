#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {
class World;
}

// --check-invariants: the world's invariants checked every simulated minute of a headless run
// (3,600 frames), and the number of live objects kept in view: it may not pass a hard ceiling,
// and over a long run it may not keep growing (the busiest minute of the last quarter of the run
// may hold at most a tenth more, plus a margin, than that of the second quarter: by then the
// factory is built out, and a count that still climbs is a leak).
class InvariantWatch {
public:
    static constexpr long kFramesPerCheck = 3600;
    static constexpr std::size_t kObjectCeiling = 200000;
    static constexpr std::size_t kGrowthMargin = 200;

    // `plannedFrames` < 0: a run until stopped (no growth check).
    explicit InvariantWatch(long plannedFrames) : plannedFrames_(plannedFrames) {}

    // After each frame; false (with Failure() set) once an invariant is broken.
    bool AfterFrame(engine::World& world);
    // At the end of the run: the growth check; false with Failure() set when it fails.
    bool Finish();

    const std::string& Failure() const { return failure_; }
    // One line: checks made, objects at the last check and the peaks of the run's quarters.
    std::string Summary() const;

private:
    long plannedFrames_;
    long frame_ = 0;
    long checks_ = 0;
    std::size_t lastObjects_ = 0;
    std::size_t lastItems_ = 0;
    std::size_t quarterPeak_[4] = {0, 0, 0, 0};
    std::string failure_;
};
