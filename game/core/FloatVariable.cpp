/*
 * Resolves a reference operand to a plain float once and hands it to the float overload of the
 * same operation, so the arithmetic itself lives in one place. Describe registers the stored
 * fields and the float overloads with the engine.
 */
#include "game/core/FloatVariable.h"

#include "game/core/FloatReference.h"

void FloatVariable::SetValue(const FloatReference& value) {
    SetValue(value.Value());
}
void FloatVariable::Increase(const FloatReference& value) {
    Increase(value.Value());
}
void FloatVariable::Decrease(const FloatReference& value) {
    Decrease(value.Value());
}
void FloatVariable::Multiply(const FloatReference& value) {
    Multiply(value.Value());
}
void FloatVariable::Devide(const FloatReference& value) {
    Devide(value.Value());
}

void FloatVariable::Describe(engine::Fields<FloatVariable>& f) {
    using Op = void (FloatVariable::*)(float);
    f.Inherit<GameVariable>();
    f.Field("initialValue", &FloatVariable::initialValue);
    f.Field("savedValue", &FloatVariable::savedValue);
    // The cast picks the float overload; the bare name would be ambiguous among the three.
    f.Method("SetValue", static_cast<Op>(&FloatVariable::SetValue));
    f.Method("Increase", static_cast<Op>(&FloatVariable::Increase));
    f.Method("Decrease", static_cast<Op>(&FloatVariable::Decrease));
    f.Method("Multiply", static_cast<Op>(&FloatVariable::Multiply));
    f.Method("Devide", static_cast<Op>(&FloatVariable::Devide));
}
