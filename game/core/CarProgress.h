#pragma once

#include <string>
#include <vector>

// A car's build stage. The values are stored as integers in data and saved progress: never renumber.
enum class CarProgress {
    progress_1 = 0,
    progress_2 = 1,
    progress_3 = 2,
    progress_4 = 3,
    progress_5 = 4,
    progress_6 = 5,
};

// The data names of the values, indexed by value (for Fields::EnumNames).
inline std::vector<std::string> CarProgressNames() {
    return {"progress_1", "progress_2", "progress_3", "progress_4", "progress_5", "progress_6"};
}
