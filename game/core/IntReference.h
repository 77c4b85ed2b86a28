#pragma once

#include <memory>

#include "engine/data/Fields.h"
#include "game/core/IntVariable.h"

// A scene-set int that is either a constant or a shared variable, read afresh at each use.
struct IntReference {
    bool UseConstant = true;
    int ConstantValue = 0;
    std::shared_ptr<IntVariable> Variable;

    IntReference() = default;
    explicit IntReference(int value)
        : ConstantValue(value) {}

    // A reference set to use a variable that is missing reads 0.
    int Value() const;
    operator int() const { return Value(); }

    static void Describe(engine::Fields<IntReference>& f);
};
