/*
 * Formats load errors as one printable line each, passing file, place and message through the same
 * escaping.
 */
#include "engine/data/LoadError.h"

#include <cstdio>

namespace engine {

std::string PrintableText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Taken as unsigned, bytes from 0x80 up, as in UTF-8 text, are not mistaken for control
        // characters and pass unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(byte));
            out += escape;
        } else {
            out += c;
        }
    }
    return out;
}

std::string LoadError::ToString() const {
    return PrintableText(file) + ": " + (place.empty() ? "/" : PrintableText(place)) + ": " + PrintableText(message);
}

std::string JoinErrors(const std::vector<LoadError>& errors) {
    std::string out;
    for (const auto& e : errors) out += e.ToString() + "\n";
    return out;
}

}  // namespace engine
