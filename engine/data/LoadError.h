#pragma once

#include <string>
#include <vector>

namespace engine {

// One problem in a data file: the file under data/, the JSON pointer of the place in it
// ("/objects/3/components/1/timeToStack"), and what was wrong.
struct LoadError {
    std::string file;
    std::string place;
    std::string message;

    std::string ToString() const { return file + ": " + (place.empty() ? "/" : place) + ": " + message; }
};

std::string JoinErrors(const std::vector<LoadError>& errors);

}  // namespace engine
