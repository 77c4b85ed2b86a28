#pragma once

#include <string>

// Prints every key of a save file with its type and value as one JSON object, keys sorted.
// Answers 0, or 2 (with a message) when the file is not a save file.
int DumpSave(const std::string& path);
