#pragma once

#include "game/core/GameVariable.h"

struct IntReference;

// Integer arithmetic wraps around on overflow (two's complement) rather than being undefined.
// Devide rounds toward zero, and a divider of 0 makes the value 0.
class IntVariable : public GameVariable {
public:
    int initialValue = 0;
    int savedValue = 0;  // the current value

    int Value() const { return savedValue; }

    void SetValue(int value) { savedValue = value; }
    void SetValue(const IntVariable& value) { SetValue(value.Value()); }
    void SetValue(const IntReference& value);
    void Increase(int value);
    void Increase(const IntVariable& value) { Increase(value.Value()); }
    void Increase(const IntReference& value);
    void Decrease(int value);
    void Decrease(const IntVariable& value) { Decrease(value.Value()); }
    void Decrease(const IntReference& value);
    void Multiply(int value);
    void Multiply(const IntVariable& value) { Multiply(value.Value()); }
    void Multiply(const IntReference& value);
    void Devide(int value);
    void Devide(const IntVariable& value) { Devide(value.Value()); }
    void Devide(const IntReference& value);

    void OnLoaded() override {
        if (useInitialValue) savedValue = initialValue;
    }

    static void Describe(engine::Fields<IntVariable>& f);
};
