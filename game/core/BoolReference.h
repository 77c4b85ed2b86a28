#pragma once

#include <memory>

#include "engine/data/Fields.h"
#include "game/core/BoolVariable.h"

// A scene-set bool that is either a constant or a shared variable.
struct BoolReference {
    bool UseConstant = true;
    bool ConstantValue = false;
    std::shared_ptr<BoolVariable> Variable;

    BoolReference() = default;
    explicit BoolReference(bool value)
        : ConstantValue(value) {}

    // A reference set to use a variable that is missing reads false.
    bool Value() const;
    operator bool() const { return Value(); }

    static void Describe(engine::Fields<BoolReference>& f);
};
