#pragma once

// Wording and reading shared by every reader of JSON data files, so that all of them refuse the
// same things with messages that read alike. Only loaders include this (it brings nlohmann-json).
#include <string>

#include <nlohmann/json.hpp>

#include "engine/data/TextFile.h"

namespace engine {

// Deeper nesting of arrays and objects than any data file needs. Values are copied and printed
// recursively, so a runaway file is refused when it is parsed, before anything walks it.
constexpr int kMaxJsonDepth = 16384;

// "an integer", "a string", ... for "expected X, got Y" messages.
std::string JsonTypeName(const nlohmann::json& value);
// A key escaped for a JSON pointer ("a/b" becomes "a~1b").
std::string JsonPointerEscape(const std::string& key);

// Parses JSON text. False, with one line in `error` beginning "not valid JSON", for a syntax error,
// a number beyond the range of a double, or nesting deeper than kMaxJsonDepth.
bool ParseJson(const std::string& text, nlohmann::json& out, std::string& error);

// A number as a float; false for anything else, NaN or infinity included, and for numbers beyond
// float range, which would otherwise become infinities.
bool JsonToFloat(const nlohmann::json& value, float& out);

}  // namespace engine
