#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

// One pointer notification, in screen pixels (origin bottom left, y up).
struct PointerEvent {
    vec2 position{0.0f};
    vec2 pressPosition{0.0f}; // where the press began
    vec2 delta{0.0f};         // movement since the previous notification
};

// Base of components that want the pointer: the UI system calls OnPointerDown when a press lands
// on the object's rectangle (or a child's, when no nearer handler sits in between), then OnDrag
// each frame the held pointer moves once it has gone kDragThreshold pixels from the press, and
// OnPointerUp at the release, wherever the pointer then is.
class PointerHandler : public Component {
public:
    static constexpr float kDragThreshold = 10.0f;

    virtual void OnPointerDown(const PointerEvent&) {}
    virtual void OnDrag(const PointerEvent&) {}
    virtual void OnPointerUp(const PointerEvent&) {}
};

} // namespace engine
