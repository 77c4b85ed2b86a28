#pragma once

#include "engine/data/Asset.h"
#include "engine/data/Fields.h"

// Spacing of a floor pile's grid: between the two columns (x), the layers (y) and the two
// lines (z), in the pile's local axes.
class StackSO : public engine::Asset {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    float X() const { return x; }
    float Y() const { return y; }
    float Z() const { return z; }

    static void Describe(engine::Fields<StackSO>& f);
};
