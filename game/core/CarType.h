#pragma once

#include <string>
#include <vector>

// A car model. The values are stored as integers in data and saved progress: never renumber.
enum class CarType {
    car1 = 0,
    car2 = 1,
    car3 = 2,
    car4 = 3,
};

// The data names of the values, indexed by value (for Fields::EnumNames).
inline std::vector<std::string> CarTypeNames() {
    return {"car1", "car2", "car3", "car4"};
}
