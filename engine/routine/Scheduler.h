#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/routine/Routine.h"

namespace engine {

class Component;

struct InvokeEntry {
    std::uint64_t id = 0;
    Component* owner = nullptr;
    std::function<void()> fn;
    double due = 0.0;
    double period = -1.0;  // < 0: once
    bool cancelled = false;
};

// Runs the routines and the repeating calls of one world. Both are kept in start order, which
// is the order in which the due ones run.
class Scheduler {
public:
    // Sums of frame times are compared within this margin, so that sixty frames of 1/60 s make
    // one second whatever the rounding of the sum.
    static constexpr double kTimeEpsilon = 1e-6;

    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;
    ~Scheduler();

    double Now() const { return now_; }
    std::uint64_t Frame() const { return frame_; }
    void BeginFrame(double now, std::uint64_t frame) {
        now_ = now;
        frame_ = frame;
    }

    // `id` is one given by NewId earlier (a routine asked for before its component was created),
    // or 0 for a new one.
    RoutineHandle Start(Component& owner, Routine routine, std::uint64_t id = 0);
    std::uint64_t NewId() { return nextId_++; }
    void Stop(Component& owner, RoutineHandle handle);
    // Ends every routine of `owner`, and every chain in which one of its routines is nested.
    void StopAll(Component& owner);

    // A routine chain awaits a routine of another component / that routine returned. Entering
    // fails (with a warning) when that component cannot run routines (inactive, being destroyed).
    bool EnterNested(RoutineState& s, Component& owner);
    void LeaveNested(RoutineState& s, Component& owner);

    std::uint64_t AddInvoke(Component& owner, std::function<void()> fn, float delay, float period);
    void CancelInvokes(Component& owner);

    // Step 5 of a frame: due routines in start order, then due repeating calls.
    void RunDue();

    std::size_t RoutineCount() const;
    std::size_t InvokeCount() const;

private:
    void Resume(RoutineState& s);
    void Finish(RoutineState& s);
    void Detach(RoutineState& s);
    void Compact();

    double now_ = 0.0;
    std::uint64_t frame_ = 0;
    std::uint64_t nextId_ = 1;
    std::vector<std::unique_ptr<RoutineState>> routines_;
    std::vector<std::unique_ptr<RoutineState>> freeStates_;
    std::vector<std::unique_ptr<InvokeEntry>> invokes_;
    bool needsCompact_ = false;
};

}  // namespace engine
