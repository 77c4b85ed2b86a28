/*
 * Picks the source at each read, so a change to the shared variable shows at the next Value() call
 * unless UseConstant is set.
 */
#include "game/core/FloatReference.h"

#include "engine/core/ComponentType.h"

float FloatReference::Value() const {
    if (UseConstant) return ConstantValue;
    return Variable ? Variable->Value() : 0.0f;
}

void FloatReference::Describe(engine::Fields<FloatReference>& f) {
    f.Field("UseConstant", &FloatReference::UseConstant);
    f.Field("ConstantValue", &FloatReference::ConstantValue);
    f.Field("Variable", &FloatReference::Variable);
}
