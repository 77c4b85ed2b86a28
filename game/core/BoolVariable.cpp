/*
 * Holds the members that need more than the header's forward declaration. Setting from a reference
 * copies its value once; later changes to the reference are not followed.
 */
#include "game/core/BoolVariable.h"

#include "game/core/BoolReference.h"

void BoolVariable::SetValue(const BoolReference& value) {
    savedValue = value.Value();
}

void BoolVariable::Describe(engine::Fields<BoolVariable>& f) {
    f.Inherit<GameVariable>();
    f.Field("initialValue", &BoolVariable::initialValue);
    f.Field("savedValue", &BoolVariable::savedValue);
    // SetValue has three overloads; the cast picks the bool one.
    f.Method("SetValue", static_cast<void (BoolVariable::*)(bool)>(&BoolVariable::SetValue));
    f.Method("ToggleValue", &BoolVariable::ToggleValue);
}
