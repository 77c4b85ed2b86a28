#pragma once

#include <glm/vec2.hpp>
#include <memory>

#include "engine/data/Fields.h"
#include "game/core/Vector2Variable.h"

// A scene-set 2D vector that is either a constant or a shared variable.
struct Vector2Reference {
    bool UseConstant = true;
    glm::vec2 ConstantValue{0.0f};
    std::shared_ptr<Vector2Variable> Variable;

    Vector2Reference() = default;
    explicit Vector2Reference(glm::vec2 value)
        : ConstantValue(value) {}

    // A reference set to use a variable that is missing reads (0, 0).
    glm::vec2 Value() const;
    operator glm::vec2() const { return Value(); }

    static void Describe(engine::Fields<Vector2Reference>& f);
};
