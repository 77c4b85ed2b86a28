/*
 * Resolves the reference at each read: while UseConstant is set the constant wins, even if a
 * Variable is assigned as well.
 */
#include "game/core/BoolReference.h"

#include "engine/core/ComponentType.h"

bool BoolReference::Value() const {
    if (UseConstant) return ConstantValue;
    return Variable ? Variable->Value() : false;
}

void BoolReference::Describe(engine::Fields<BoolReference>& f) {
    f.Field("UseConstant", &BoolReference::UseConstant);
    f.Field("ConstantValue", &BoolReference::ConstantValue);
    f.Field("Variable", &BoolReference::Variable);
}
