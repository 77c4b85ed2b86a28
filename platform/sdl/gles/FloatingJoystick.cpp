/*
 * Turns a dragged pointer and held direction keys into stick vectors with y up and a length of at
 * most 1.
 */
#include "platform/sdl/gles/FloatingJoystick.h"

#include <algorithm>

namespace platform {

using engine::vec2;

void FloatingJoystick::Press(const vec2& windowPoint, float pixelsPerUnit) {
    active_ = true;
    origin_ = current_ = windowPoint;
    // At least one pixel, because Value divides by the radius.
    radius_ = std::max(1.0f, kRadiusUnits * pixelsPerUnit);
}

void FloatingJoystick::Move(const vec2& windowPoint) {
    if (active_) current_ = windowPoint;
}

void FloatingJoystick::Release() {
    active_ = false;
}

vec2 FloatingJoystick::Knob() const {
    const vec2 d = current_ - origin_;
    const float len = glm::length(d);
    return len > radius_ ? origin_ + d / len * radius_ : current_;
}

vec2 FloatingJoystick::Value() const {
    if (!active_) return vec2(0.0f);
    // Window y grows downwards; the stick's y is up.
    vec2 v = (current_ - origin_) / radius_;
    v.y = -v.y;
    float len = glm::length(v);
    if (len <= kDeadZone) return vec2(0.0f);
    if (len > 1.0f) {
        v /= len;
        len = 1.0f;
    }
    // Rescales what lies past the dead zone to 0..1: a drag of 0.54 radii gives (0.54 - 0.08) /
    // 0.92 = 0.5. The dead zone return above also keeps a zero length out of this division.
    return v / len * ((len - kDeadZone) / (1.0f - kDeadZone));
}

void KeyboardStick::ReleaseAll() {
    for (bool& h : held_)
        h = false;
}

vec2 KeyboardStick::Value() const {
    // Opposite keys cancel to 0; up and right together give about 0.71 on each axis.
    vec2 v((held_[kRight] ? 1.0f : 0.0f) - (held_[kLeft] ? 1.0f : 0.0f),
           (held_[kUp] ? 1.0f : 0.0f) - (held_[kDown] ? 1.0f : 0.0f));
    const float len = glm::length(v);
    return len > 1.0f ? v / len : v;
}

} // namespace platform
