#pragma once

#include <string>
#include <vector>

// The axis a spinning decoration turns about. The values are stored as integers in data and saved progress:
// never renumber.
enum class RotateAxis {
    X = 0,
    Y = 1,
    Z = 2,
};

// The data names of the values, indexed by value (for Fields::EnumNames).
inline std::vector<std::string> RotateAxisNames() {
    return {"X", "Y", "Z"};
}
