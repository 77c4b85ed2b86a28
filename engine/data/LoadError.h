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

    // "file: /place: message", control characters shown as \u00XX escapes: names and keys come from
    // the file, and a NUL or a line break in them would cut or split the printed line.
    std::string ToString() const;
};

std::string JoinErrors(const std::vector<LoadError>& errors);

// `text` with its control characters (NUL, line breaks, escape, DEL) written as \u00XX.
std::string PrintableText(const std::string& text);

}  // namespace engine
