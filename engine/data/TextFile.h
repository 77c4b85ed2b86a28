#pragma once

#include <string>

namespace engine {

// Reads a whole file (text or bytes). False, with one line in `error` ("cannot open <path>: it is a
// directory", ...), for a path that holds a NUL, names no regular file, or cannot be read: every
// reader of a file named by data or by the command line goes through here, and none of them throws.
bool ReadTextFile(const std::string& path, std::string& text, std::string& error);

}  // namespace engine
