/*
 * Holds a shared float that is changed in place by simple arithmetic. An operand may be a plain
 * float, another variable or a reference; the last two are reduced to a float first.
 */
#pragma once

#include "game/core/GameVariable.h"

// A forward declaration is enough for reference parameters; the overloads that read one are
// defined in the .cpp file.
struct FloatReference;

// Plain floating-point arithmetic: dividing by zero gives an infinite or undefined value.
class FloatVariable : public GameVariable {
public:
    // Copied into savedValue only on load; changing it later leaves the current value alone.
    float initialValue = 0.0f;
    float savedValue = 0.0f;  // the current value

    float Value() const { return savedValue; }

    void SetValue(float value) { savedValue = value; }
    void SetValue(const FloatVariable& value) { SetValue(value.Value()); }
    void SetValue(const FloatReference& value);
    void Increase(float value) { savedValue += value; }
    void Increase(const FloatVariable& value) { Increase(value.Value()); }
    void Increase(const FloatReference& value);
    void Decrease(float value) { savedValue -= value; }
    void Decrease(const FloatVariable& value) { Decrease(value.Value()); }
    void Decrease(const FloatReference& value);
    void Multiply(float value) { savedValue *= value; }
    void Multiply(const FloatVariable& value) { Multiply(value.Value()); }
    void Multiply(const FloatReference& value);
    void Devide(float value) { savedValue /= value; }
    // The operand is read before the division, so a variable may be divided by itself: 8 becomes
    // 1.
    void Devide(const FloatVariable& value) { Devide(value.Value()); }
    void Devide(const FloatReference& value);

    void OnLoaded() override {
        if (useInitialValue) savedValue = initialValue;
    }

    static void Describe(engine::Fields<FloatVariable>& f);
};
