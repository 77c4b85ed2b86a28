/*
 * Sets and scales a stored 3D vector from other variables and references. Each overload reads the
 * source once and hands the plain value to an overload in the header.
 */
#include "game/core/Vector3Variable.h"

#include "game/core/FloatReference.h"
#include "game/core/IntReference.h"
#include "game/core/Vector2Variable.h"

// Goes through the glm::vec2 overload, so the old z is lost: (3, 4) turns (1, 2, 9) into (3, 4,
// 0).
void Vector3Variable::SetValue(const Vector2Variable& value) {
    SetValue(value.Value());
}
void Vector3Variable::Scale(const FloatVariable& value) {
    Scale(value.Value());
}
void Vector3Variable::Scale(const FloatReference& value) {
    Scale(value.Value());
}
void Vector3Variable::Scale(const IntVariable& value) {
    Scale(value.Value());
}
void Vector3Variable::Scale(const IntReference& value) {
    Scale(value.Value());
}

void Vector3Variable::Describe(engine::Fields<Vector3Variable>& f) {
    f.Inherit<GameVariable>();
    f.Field("initialValue", &Vector3Variable::initialValue);
    f.Field("savedValue", &Vector3Variable::savedValue);
    f.Method("Scale", static_cast<void (Vector3Variable::*)(float)>(&Vector3Variable::Scale));
}
