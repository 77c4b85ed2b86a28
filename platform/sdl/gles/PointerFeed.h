#pragma once

#include "engine/core/Input.h"

namespace platform {

// Turns pointer events, which arrive whenever the platform delivers them, into the per-step
// state the engine reads: a press or release between two simulation steps shows in exactly one
// step (the next one), even when a rendered frame runs no step or several. A press and its
// release before any step show together, so a quick tap is still a click.
class PointerFeed {
public:
    void Press(const engine::vec2& windowPoint);
    void Move(const engine::vec2& windowPoint);
    void Release(const engine::vec2& windowPoint);
    // Lets go without a click (the window lost the pointer).
    void Cancel();

    // The state for the step about to run; clears the edges it hands over.
    engine::PointerState TakeStep();
    bool Down() const { return down_; }
    engine::vec2 Position() const { return position_; }

private:
    bool down_ = false;
    bool pressed_ = false;
    bool released_ = false;
    engine::vec2 position_{0.0f};
};

// How many fixed steps a rendered frame runs: real time is banked and spent in 1/60 s steps,
// at most kMaxSteps a frame (after a stall the game slows down rather than spiral into ever
// longer frames).
class FixedStepClock {
public:
    static constexpr double kStep = 1.0 / 60.0;
    static constexpr int kMaxSteps = 4;

    int Advance(double realSeconds);
    void Reset() { banked_ = 0.0; }
    double Banked() const { return banked_; }

private:
    double banked_ = 0.0;
};

} // namespace platform
