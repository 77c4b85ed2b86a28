#include "platform/sdl/gles/PointerFeed.h"

#include <algorithm>

namespace platform {

void PointerFeed::Press(const engine::vec2& windowPoint) {
    position_ = windowPoint;
    if (down_) return;
    down_ = true;
    pressed_ = true;
}

void PointerFeed::Move(const engine::vec2& windowPoint) {
    position_ = windowPoint;
}

void PointerFeed::Release(const engine::vec2& windowPoint) {
    position_ = windowPoint;
    if (!down_) return;
    down_ = false;
    released_ = true;
}

void PointerFeed::Cancel() {
    // Released far outside the window, so the press ends on nothing and clicks nothing.
    position_ = engine::vec2(-1.0e6f);
    if (down_) released_ = true;
    down_ = false;
}

engine::PointerState PointerFeed::TakeStep() {
    engine::PointerState s;
    s.down = down_;
    s.pressed = pressed_;
    s.released = released_;
    s.position = position_;
    pressed_ = released_ = false;
    return s;
}

int FixedStepClock::Advance(double realSeconds) {
    banked_ += std::max(0.0, realSeconds);
    // Within a hair of a step counts as a step: a 60 Hz display delivers frames a little early
    // and late, and must run one step each.
    constexpr double kSlack = 0.002;
    int steps = 0;
    while (banked_ + kSlack >= kStep && steps < kMaxSteps) {
        banked_ -= kStep;
        ++steps;
    }
    if (steps == kMaxSteps && banked_ > kStep) banked_ = 0.0;
    return steps;
}

} // namespace platform
