#pragma once

#include <string>
#include <vector>

// A buying customer, or one who first takes a test drive. The values are stored as integers in data and saved
// progress: never renumber.
enum class CustomerType {
    normal = 0,
    test = 1,
};

// The data names of the values, indexed by value (for Fields::EnumNames).
inline std::vector<std::string> CustomerTypeNames() {
    return {"normal", "test"};
}
