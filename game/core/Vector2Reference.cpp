/*
 * Yields a 2D vector from either a constant or a shared variable, which is read anew on each call,
 * so later changes show through.
 */
#include "game/core/Vector2Reference.h"

#include "engine/core/ComponentType.h"

glm::vec2 Vector2Reference::Value() const {
    if (UseConstant) return ConstantValue;
    return Variable ? Variable->Value() : glm::vec2(0.0f);
}

void Vector2Reference::Describe(engine::Fields<Vector2Reference>& f) {
    f.Field("UseConstant", &Vector2Reference::UseConstant);
    f.Field("ConstantValue", &Vector2Reference::ConstantValue);
    f.Field("Variable", &Vector2Reference::Variable);
}
