#pragma once

// Wording shared by every reader of JSON data files, so that all their messages read alike.
// Only loaders include this (it brings nlohmann-json).
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

// "an integer", "a string", ... for "expected X, got Y" messages.
std::string JsonTypeName(const nlohmann::json& value);
// A key escaped for a JSON pointer ("a/b" becomes "a~1b").
std::string JsonPointerEscape(const std::string& key);

}  // namespace engine
