/*
 * Counts frames and, on each frame number divisible by kFramesPerCheck, has CheckWorldInvariants
 * look over the world, keeping the latest counts and the highest object count of each quarter.
 * AfterFrame must be called once per frame, since frame_ is the only clock here, and Finish then
 * compares the peaks it gathered. Either one leaves its reason in failure_ when it returns false.
 */
#include "game/checks/InvariantWatch.h"

#include <algorithm>

#include "engine/core/World.h"
#include "game/checks/WorldInvariants.h"

bool InvariantWatch::AfterFrame(engine::World& world) {
    ++frame_;
    if (frame_ % kFramesPerCheck != 0) return true;
    ++checks_;
    const InvariantReport report = CheckWorldInvariants(world);
    lastObjects_ = report.liveObjects;
    lastItems_ = report.items;
    if (plannedFrames_ > 0) {
        // With 72,000 frames planned, frame 18,000 gives 18,000 * 4 / 72,000 = 1, the second
        // quarter; the last frame gives 4, which min brings back to 3 to stay inside quarterPeak_.
        const long quarter = std::min(3L, frame_ * 4 / std::max(1L, plannedFrames_));
        quarterPeak_[quarter] = std::max(quarterPeak_[quarter], report.liveObjects);
    }
    const std::string at = "at frame " + std::to_string(frame_) + ": ";
    if (!report.Ok()) {
        failure_ = at + report.violations.front();
        for (std::size_t i = 1; i < report.violations.size(); ++i) failure_ += "; " + report.violations[i];
        return false;
    }
    if (report.liveObjects > kObjectCeiling) {
        failure_ = at + std::to_string(report.liveObjects) + " live objects, above the ceiling of " +
                   std::to_string(kObjectCeiling);
        return false;
    }
    return true;
}

bool InvariantWatch::Finish() {
    // Only a run of at least four checks per quarter says anything about growth.
    if (plannedFrames_ <= 0 || checks_ < 16) return true;
    const std::size_t settled = quarterPeak_[1];
    const std::size_t late = quarterPeak_[3];
    // A second-quarter peak of 1,000 allows 1,000 + 100 + 200 = 1,300 in the last; 1,301 fails.
    if (late > settled + settled / 10 + kGrowthMargin) {
        failure_ = "the live objects keep growing: at most " + std::to_string(settled) +
                   " in the second quarter of the run, " + std::to_string(late) + " in the last";
        return false;
    }
    return true;
}

std::string InvariantWatch::Summary() const {
    std::string peaks;
    for (int q = 0; q < 4; ++q) {
        if (q > 0) peaks += ' ';
        peaks += std::to_string(quarterPeak_[q]);
    }
    return "invariants: " + std::to_string(checks_) + " checks passed; " + std::to_string(lastObjects_) +
           " live objects and " + std::to_string(lastItems_) + " carried items at the last; busiest minute per quarter: " +
           peaks;
}
