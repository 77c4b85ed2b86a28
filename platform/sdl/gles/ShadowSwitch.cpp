#include "platform/sdl/gles/ShadowSwitch.h"

#include <algorithm>
#include <cmath>

namespace platform {

void ShadowSwitch::SetMode(ShadowMode mode) {
    mode_ = mode;
    drops_ = 0;
    SceneChanged();
}

void ShadowSwitch::SceneChanged() {
    dropped_ = false;
    trial_ = false;
    retryAfter_ = kRetryFrames;
    warmUp_ = kWindow;
    Restart();
}

void ShadowSwitch::Restart() {
    frameMs_.clear();
    fewerCasters_ = 0;
}

bool ShadowSwitch::On() const {
    switch (mode_) {
    case ShadowMode::Always:
        return true;
    case ShadowMode::Never:
        return false;
    case ShadowMode::Auto:
        break;
    }
    return !dropped_;
}

void ShadowSwitch::Frame(double frameMs, std::size_t casters) {
    if (mode_ != ShadowMode::Auto) return;
    if (dropped_) {
        fewerCasters_ = casters * 2 < castersWhenDropped_ ? fewerCasters_ + 1 : 0;
        ++droppedFrames_;
        const bool lighter = fewerCasters_ >= kWindow;
        if (lighter || droppedFrames_ >= retryAfter_) {
            dropped_ = false;
            trial_ = !lighter;
            if (lighter) retryAfter_ = kRetryFrames;
            Restart();
        }
        return;
    }
    // A clock that went backwards or a NaN says nothing about the renderer.
    if (!std::isfinite(frameMs) || frameMs < 0.0) return;
    if (warmUp_ > 0) {
        --warmUp_;
        return;
    }
    frameMs_.push_back(frameMs);
    if (frameMs_.size() < kWindow) return;
    auto middle = frameMs_.begin() + static_cast<std::ptrdiff_t>(kWindow / 2);
    std::nth_element(frameMs_.begin(), middle, frameMs_.end());
    const double median = *middle;
    Restart();
    if (median > kDropAboveMs && casters > 0) {
        dropped_ = true;
        droppedFrames_ = 0;
        castersWhenDropped_ = casters;
        ++drops_;
        // A trial that was still too slow waits twice as long for the next one (at most about
        // an hour at 60 frames a second).
        if (trial_) retryAfter_ = std::min(retryAfter_ * 2, kRetryFrames * 384);
    } else {
        retryAfter_ = kRetryFrames;
    }
    trial_ = false;
}

} // namespace platform
