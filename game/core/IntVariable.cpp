/*
 * Does integer arithmetic on the saved value. Sums, differences and products pass through Bits and
 * Wrap, while division treats two divisors separately. The reference overloads read their operand
 * once and hand it to the int overloads, which are also the ones Describe registers.
 */
#include "game/core/IntVariable.h"

#include "game/core/IntReference.h"

namespace {
// Two's-complement results without signed overflow: unsigned arithmetic is modular, and the
// conversion back to int is too (C++20).
unsigned Bits(int v) {
    return static_cast<unsigned>(v);
}
int Wrap(unsigned v) {
    return static_cast<int>(v);
}
}  // namespace

void IntVariable::Increase(int value) {
    // With a 32-bit int, 2147483647 + 1 gives -2147483648.
    savedValue = Wrap(Bits(savedValue) + Bits(value));
}
void IntVariable::Decrease(int value) {
    savedValue = Wrap(Bits(savedValue) - Bits(value));
}
void IntVariable::Multiply(int value) {
    // The low bits of a product are the same for signed and unsigned operands, so negative values
    // come out right: -3 times 5 is -15.
    savedValue = Wrap(Bits(savedValue) * Bits(value));
}

void IntVariable::Devide(int value) {
    // Zero and -1 must be caught before the plain division. The lowest int has no positive
    // counterpart, so dividing it by -1 gives the lowest int back.
    if (value == 0)
        savedValue = 0;
    else if (value == -1)
        savedValue = Wrap(0u - Bits(savedValue));  // the one quotient that overflows
    else
        savedValue /= value;
}

void IntVariable::SetValue(const IntReference& value) {
    SetValue(value.Value());
}
void IntVariable::Increase(const IntReference& value) {
    Increase(value.Value());
}
void IntVariable::Decrease(const IntReference& value) {
    Decrease(value.Value());
}
void IntVariable::Multiply(const IntReference& value) {
    Multiply(value.Value());
}
void IntVariable::Devide(const IntReference& value) {
    Devide(value.Value());
}

void IntVariable::Describe(engine::Fields<IntVariable>& f) {
    using Op = void (IntVariable::*)(int);
    f.Inherit<GameVariable>();
    f.Field("initialValue", &IntVariable::initialValue);
    f.Field("savedValue", &IntVariable::savedValue);
    f.Method("SetValue", static_cast<Op>(&IntVariable::SetValue));
    f.Method("Increase", static_cast<Op>(&IntVariable::Increase));
    f.Method("Decrease", static_cast<Op>(&IntVariable::Decrease));
    f.Method("Multiply", static_cast<Op>(&IntVariable::Multiply));
    f.Method("Devide", static_cast<Op>(&IntVariable::Devide));
}
