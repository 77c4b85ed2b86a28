#pragma once

// What the fuzz targets share: a scratch copy of the data folder that an input can be written
// into, and the check that a reader which refuses an input says where the fault is.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/JsonText.h"
#include "engine/data/LoadError.h"

namespace fuzz {

// Stops the run with the input kept as a crash: the reader answered something it must not.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

inline std::string Bytes(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A private folder for this process (fuzzing jobs run side by side), in memory where the system
// has one, removed when the process ends.
class ScratchDir {
public:
    ScratchDir() {
        namespace fs = std::filesystem;
        const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "factory-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) Fail("cannot make a scratch folder under " + base.string());
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    void Write(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path p = File(name);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) Fail("cannot write " + p.string());
    }

private:
    std::string path_;
};

// The shipped data folder mirrored into a scratch folder: its folders made anew, its files linked,
// so that an input written as (say) templates/fuzz.json sits among the files it may name, and the
// shipped data is never written.
inline const ScratchDir& DataRoot() {
    static const ScratchDir* root = [] {
        namespace fs = std::filesystem;
        auto* dir = new ScratchDir();  // lives until exit, like the data a game loads
        const fs::path from = FACTORY_DATA_DIR;
        for (const auto& entry : fs::recursive_directory_iterator(from)) {
            const fs::path to = fs::path(dir->Path()) / fs::relative(entry.path(), from);
            if (entry.is_directory()) fs::create_directories(to);
            else fs::create_symlink(entry.path(), to);
        }
        std::atexit([] { delete root; });
        return dir;
    }();
    return *root;
}

// Whether `place` is a JSON pointer to a value of `doc` or to a key its parent object lacks (a
// "missing field" names where the field belongs).
inline bool PlaceExists(const nlohmann::json& doc, const std::string& place) {
    if (place.empty()) return true;
    if (place[0] != '/') return false;
    try {
        const nlohmann::json::json_pointer pointer(place);
        if (doc.contains(pointer)) return true;
        const nlohmann::json::json_pointer parent = pointer.parent_pointer();
        return parent.empty() || (doc.contains(parent) && doc[parent].is_object());
    } catch (const nlohmann::json::exception&) {
        return false;  // not a well-formed pointer
    }
}

// A refused data file (`ok` false) must come with problems, each naming a file, a JSON place and
// what is wrong, and at least one of them about `file` itself; the places in `file` must exist in
// it. An accepted file comes with no problems.
inline void CheckLoadErrors(bool ok, const std::vector<engine::LoadError>& errors, const std::string& file,
                            const std::string& text) {
    if (ok) {
        if (!errors.empty()) Fail("accepted " + file + " yet reported:\n" + engine::JoinErrors(errors));
        return;
    }
    if (errors.empty()) Fail("refused " + file + " without saying why");
    nlohmann::json doc;
    std::string parseError;
    const bool parsed = engine::ParseJson(text, doc, parseError);
    bool aboutFile = false;
    for (const auto& e : errors) {
        if (e.file.empty() || e.message.empty()) Fail("a problem without a file or a message: " + e.ToString());
        if (!e.place.empty() && e.place[0] != '/') Fail("a place that is not a JSON pointer: " + e.ToString());
        if (e.file != file) continue;
        aboutFile = true;
        if (!parsed && !e.place.empty()) Fail("a place in a file that does not parse: " + e.ToString());
        if (parsed && !PlaceExists(doc, e.place)) Fail("a place that is not in the file: " + e.ToString());
    }
    if (!aboutFile) Fail("refused " + file + " with problems about other files only:\n" + engine::JoinErrors(errors));
}

}  // namespace fuzz
