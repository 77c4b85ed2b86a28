#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "game/core/GameVariable.h"

class FloatVariable;
class IntVariable;
class Vector2Variable;
struct FloatReference;
struct IntReference;

class Vector3Variable : public GameVariable {
public:
    glm::vec3 initialValue{0.0f};
    glm::vec3 savedValue{0.0f};  // the current value

    glm::vec3 Value() const { return savedValue; }

    // Set from a 2D value: (x, y, 0). A 3D value is set by writing savedValue.
    void SetValue(glm::vec2 value) { savedValue = glm::vec3(value, 0.0f); }
    void SetValue(const Vector2Variable& value);
    // All three components times the factor.
    void Scale(float value) { savedValue *= value; }
    void Scale(int value) { Scale(static_cast<float>(value)); }
    void Scale(const FloatVariable& value);
    void Scale(const FloatReference& value);
    void Scale(const IntVariable& value);
    void Scale(const IntReference& value);

    void OnLoaded() override {
        if (useInitialValue) savedValue = initialValue;
    }

    static void Describe(engine::Fields<Vector3Variable>& f);
};
