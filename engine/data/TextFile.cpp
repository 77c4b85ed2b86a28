#include "engine/data/TextFile.h"

#include <filesystem>
#include <fstream>

namespace engine {

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
    namespace fs = std::filesystem;
    // The C library would open the name only up to the NUL: another file than the one named.
    if (path.find('\0') != std::string::npos) {
        error = "cannot open " + path + ": a file name cannot hold a NUL character";
        return false;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        error = "cannot open " + path;
        return false;
    }
    if (fs::is_directory(status)) {
        error = "cannot open " + path + ": it is a directory";
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = "cannot open " + path + ": it is not a regular file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    // A failing read throws inside the stream buffer (libstdc++ reports EIO and EISDIR that way);
    // istream::read turns that into badbit, and the catch is for exhausted memory.
    try {
        std::string all;
        char buffer[1 << 14];
        while (true) {
            in.read(buffer, sizeof buffer);
            all.append(buffer, static_cast<std::size_t>(in.gcount()));
            if (!in) break;
        }
        if (in.bad()) {
            error = "cannot read " + path;
            return false;
        }
        text = std::move(all);
    } catch (const std::exception& e) {
        error = "cannot read " + path + " (" + e.what() + ")";
        return false;
    }
    return true;
}

}  // namespace engine
