#pragma once

#include <cctype>
#include <sstream>
#include <string>

namespace testing_support {

// A parameterised case's name made from readable parts. Test names allow only letters, digits and
// underscores: a minus sign reads "Minus", a decimal point "_", anything else is dropped.
inline std::string CaseName(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) out += c;
        else if (c == '-') out += "Minus";
        else if (c == '.' || c == '_') out += '_';
    }
    return out;
}

inline std::string CaseName(float value) {
    std::ostringstream text;
    text << value;
    return CaseName(text.str());
}

}  // namespace testing_support
