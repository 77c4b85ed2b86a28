/*
 * Holds a 2D vector as a shared game variable, with a start value beside the current one. Setting
 * and scaling write only the current value, so the start value stays available for the next load.
 */
#pragma once

#include <glm/vec2.hpp>

#include "game/core/GameVariable.h"

class FloatVariable;
class IntVariable;
struct FloatReference;
struct IntReference;

class Vector2Variable : public GameVariable {
public:
    glm::vec2 initialValue{0.0f};
    glm::vec2 savedValue{0.0f};  // the current value

    glm::vec2 Value() const { return savedValue; }

    void SetValue(glm::vec2 value) { savedValue = value; }
    void SetValue(const Vector2Variable& value) { SetValue(value.Value()); }
    // Both components times the factor.
    void Scale(float value) { savedValue *= value; }
    void Scale(int value) { Scale(static_cast<float>(value)); }
    void Scale(const FloatVariable& value);
    void Scale(const FloatReference& value);
    void Scale(const IntVariable& value);
    void Scale(const IntReference& value);

    // With useInitialValue off, savedValue keeps what it held before the load.
    void OnLoaded() override {
        if (useInitialValue) savedValue = initialValue;
    }

    static void Describe(engine::Fields<Vector2Variable>& f);
};
