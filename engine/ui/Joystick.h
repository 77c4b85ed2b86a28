#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// The on-screen joystick: this frame's horizontal and vertical values, each in -1..1, as the
// platform (keys, mouse drag, touch) or the autopilot delivered them through world.input.joystick.
// The UI system writes them at the start of every frame; the knob, if set, is shown at
// value x handleRange from the centre.
class Joystick : public Component {
public:
    float handleRange = 100.0f; // canvas units
    Ref<RectTransform> handle;

    static void Describe(Fields<Joystick>& f);

    float Horizontal() const { return value_.x; }
    float Vertical() const { return value_.y; }
    vec2 Direction() const { return value_; }
    // Clamped to -1..1 on each axis.
    void SetInput(const vec2& v);

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    vec2 value_{0.0f};
};

} // namespace engine
