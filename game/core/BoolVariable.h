/*
 * Keeps one shared bool that setters overwrite and BoolReference reads through Value().
 */
#pragma once

#include "game/core/GameVariable.h"

// Declared only, because BoolReference.h includes this header.
struct BoolReference;

class BoolVariable : public GameVariable {
public:
    bool initialValue = false;
    bool savedValue = false;  // the current value

    bool Value() const { return savedValue; }

    void SetValue(bool value) { savedValue = value; }
    void SetValue(const BoolVariable& value) { savedValue = value.Value(); }
    void SetValue(const BoolReference& value);
    void ToggleValue() { savedValue = !savedValue; }

    // Without useInitialValue, savedValue stays as it was when loading ended.
    void OnLoaded() override {
        if (useInitialValue) savedValue = initialValue;
    }

    static void Describe(engine::Fields<BoolVariable>& f);
};
