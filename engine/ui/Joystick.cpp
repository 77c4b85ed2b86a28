/*
 * Holds the joystick's clamped value, moves the knob to match, and registers with the UI system on
 * activation until deactivation.
 */
#include "engine/ui/Joystick.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/UISystem.h"

#include <algorithm>

namespace engine {

void Joystick::Describe(Fields<Joystick>& f) {
    f.Field("handleRange", &Joystick::handleRange).Field("handle", &Joystick::handle);
}

void Joystick::SetInput(const vec2& v) {
    value_ = glm::clamp(v, vec2(-1.0f), vec2(1.0f));
    if (RectTransform* h = handle.Get()) h->SetAnchoredPosition(value_ * handleRange);
}

void Joystick::OnActivate() {
    GetWorld().UI().AddJoystick(*this);
}

void Joystick::OnDeactivate() {
    GetWorld().UI().RemoveJoystick(*this);
    // Clears the value so that the last push is not still read after deactivation.
    value_ = vec2(0.0f);
}

} // namespace engine
