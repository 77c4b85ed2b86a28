#pragma once

#include <memory>

#include "engine/data/Fields.h"
#include "game/core/FloatVariable.h"

// A scene-set float that is either a constant or a shared variable, read afresh at each use.
struct FloatReference {
    bool UseConstant = true;
    float ConstantValue = 0.0f;
    std::shared_ptr<FloatVariable> Variable;

    FloatReference() = default;
    explicit FloatReference(float value)
        : ConstantValue(value) {}

    // A reference set to use a variable that is missing reads 0.
    float Value() const;
    operator float() const { return Value(); }

    static void Describe(engine::Fields<FloatReference>& f);
};
