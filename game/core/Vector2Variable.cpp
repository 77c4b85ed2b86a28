/*
 * Scales the stored 2D vector by a number held in a variable or reference. Each overload reads
 * that number once, so later changes to the source do not rescale the vector.
 */
#include "game/core/Vector2Variable.h"

#include "game/core/FloatReference.h"
#include "game/core/IntReference.h"

void Vector2Variable::Scale(const FloatVariable& value) {
    Scale(value.Value());
}
void Vector2Variable::Scale(const FloatReference& value) {
    Scale(value.Value());
}
void Vector2Variable::Scale(const IntVariable& value) {
    Scale(value.Value());
}
void Vector2Variable::Scale(const IntReference& value) {
    Scale(value.Value());
}

void Vector2Variable::Describe(engine::Fields<Vector2Variable>& f) {
    f.Inherit<GameVariable>();
    f.Field("initialValue", &Vector2Variable::initialValue);
    f.Field("savedValue", &Vector2Variable::savedValue);
    // The cast picks the float overload, because the bare name Scale is ambiguous here.
    f.Method("Scale", static_cast<void (Vector2Variable::*)(float)>(&Vector2Variable::Scale));
}
