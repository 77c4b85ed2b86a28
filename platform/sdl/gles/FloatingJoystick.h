#pragma once

#include "engine/core/Math.h"

namespace platform {

// The on-screen stick a phone game shows where the thumb lands: a press starts it at that point,
// dragging moves the knob, and the value is the knob's offset over the stick's radius (y up),
// at most 1 long. Within the dead zone it reads 0, and past it the value grows from 0 again, so a
// resting thumb never creeps and a small push is a slow walk. Points are window pixels (origin
// top left), as the platform reports them.
class FloatingJoystick {
public:
    static constexpr float kRadiusUnits = 150.0f; // canvas units of the 1080 x 1920 reference
    static constexpr float kDeadZone = 0.08f;     // of the radius

    void Press(const engine::vec2& windowPoint, float pixelsPerUnit);
    void Move(const engine::vec2& windowPoint);
    void Release();

    bool Active() const { return active_; }
    engine::vec2 Origin() const { return origin_; }
    // Where the knob is drawn: the pointer, held inside the radius.
    engine::vec2 Knob() const;
    float RadiusPixels() const { return radius_; }
    engine::vec2 Value() const;

private:
    bool active_ = false;
    engine::vec2 origin_{0.0f};
    engine::vec2 current_{0.0f};
    float radius_ = 1.0f;
};

// Arrow keys and WASD as a stick: each held direction adds its axis; diagonals are cut to
// length 1 so walking diagonally is no faster.
class KeyboardStick {
public:
    enum Direction { kLeft, kRight, kUp, kDown, kDirectionCount };

    void Set(Direction d, bool held) { held_[d] = held; }
    void ReleaseAll();
    engine::vec2 Value() const;

private:
    bool held_[kDirectionCount] = {false, false, false, false};
};

} // namespace platform
