#pragma once

#include <string>
#include <vector>

// Level code of a carried item of the first factory section. The values are stored as integers in data and
// saved progress: never renumber.
enum class FirstSectionItems {
    f_level0 = 0,
    f_level1 = 1,
    f_level2 = 2,
    f_level3 = 3,
    f_level4 = 4,
    f_level5 = 5,
};

// The data names of the values, indexed by value (for Fields::EnumNames).
inline std::vector<std::string> FirstSectionItemsNames() {
    return {"f_level0", "f_level1", "f_level2", "f_level3", "f_level4", "f_level5"};
}
