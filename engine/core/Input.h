#pragma once

#include "engine/core/Math.h"

namespace engine {

// One frame's input as the front-end (or the autopilot, or a script) delivers it.
struct PointerState {
    bool down = false;      // held this frame
    bool pressed = false;   // went down this frame
    bool released = false;  // went up this frame
    vec2 position{0.0f};    // window pixels, origin top left
};

struct InputState {
    vec2 joystick{0.0f};     // each axis in -1..1
    PointerState pointer;
    vec2 screenSize{540.0f, 960.0f};  // window pixels
};

}  // namespace engine
