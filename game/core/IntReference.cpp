/*
 * Chooses between the constant and the shared variable at each read, and registers the switch and
 * both sources so that data can set them.
 */
#include "game/core/IntReference.h"

#include "engine/core/ComponentType.h"

int IntReference::Value() const {
    if (UseConstant) return ConstantValue;
    return Variable ? Variable->Value() : 0;
}

void IntReference::Describe(engine::Fields<IntReference>& f) {
    f.Field("UseConstant", &IntReference::UseConstant);
    f.Field("ConstantValue", &IntReference::ConstantValue);
    f.Field("Variable", &IntReference::Variable);
}
