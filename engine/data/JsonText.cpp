/*
 * Parses JSON text under a nesting limit and supplies the type names, key escapes and float
 * conversion that the loaders share. Failures come back as false, with a message from ParseJson,
 * and not as exceptions.
 */
#include "engine/data/JsonText.h"

#include <cmath>
#include <limits>

namespace engine {

std::string JsonTypeName(const nlohmann::json& v) {
    using nlohmann::json;
    switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "a boolean";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "an integer";
    case json::value_t::number_float: return "a number";
    case json::value_t::string: return "a string";
    case json::value_t::array: return "an array";
    case json::value_t::object: return "an object";
    default: return "something else";
    }
}

std::string JsonPointerEscape(const std::string& key) {
    std::string out;
    for (char c : key) {
        // Each character is escaped once in a single pass, so the "~" of an escape is not escaped
        // again: "a~/b" becomes "a~0~1b".
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

namespace {
// Derives from no nlohmann exception, so ParseJson can tell its own limit from a syntax error.
struct TooDeep {};
}  // namespace

bool ParseJson(const std::string& text, nlohmann::json& out, std::string& error) {
    using nlohmann::json;
    // The callback sees every array and object start with its depth, before its content is read.
    const json::parser_callback_t limitDepth = [](int depth, json::parse_event_t event, json&) {
        // The outermost array or object starts at depth 0, so 16384 nested levels pass and the
        // next one throws.
        if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
            depth >= kMaxJsonDepth)
            throw TooDeep{};
        return true;
    };
    try {
        out = json::parse(text, limitDepth);
    } catch (const TooDeep&) {
        error = "not valid JSON: arrays and objects nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return false;
    } catch (const json::exception& e) {
        // Syntax errors, and numbers beyond the range of a double (out_of_range.406).
        error = std::string("not valid JSON: ") + e.what();
        return false;
    }
    return true;
}

bool JsonToFloat(const nlohmann::json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    // The range is checked before the cast, whose result would be undefined beyond it: 1e39 is a
    // finite double but exceeds the largest float, about 3.4e38.
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

}  // namespace engine
