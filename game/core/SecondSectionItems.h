#pragma once

#include <string>
#include <vector>

// Level code of a carried item of the second factory section. The values are stored as integers in data and
// saved progress: never renumber.
enum class SecondSectionItems {
    s_level0 = 0,
    s_level1 = 1,
    s_level2 = 2,
    s_level3 = 3,
    s_level4 = 4,
};

// The data names of the values, indexed by value (for Fields::EnumNames).
inline std::vector<std::string> SecondSectionItemsNames() {
    return {"s_level0", "s_level1", "s_level2", "s_level3", "s_level4"};
}
