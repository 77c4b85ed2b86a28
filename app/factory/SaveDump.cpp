/*
 * Reads a save file's entries into memory, gathers them into one JSON object and prints that to
 * standard output. Messages go to standard error, so the JSON can be piped on its own. It is
 * printed in one go at the end, after every entry has been looked at.
 */
#include "SaveDump.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/data/LoadError.h"
#include "engine/store/SqliteStore.h"

int DumpSave(const std::string& path) {
    std::vector<std::pair<std::string, engine::store_detail::Value>> entries;
    std::string why;
    std::error_code ec;
    const std::string shownPath = engine::PrintableText(path);
    // The error_code form does not throw; a path that cannot be examined is reported as missing
    // too.
    if (!std::filesystem::exists(path, ec)) {
        std::fprintf(stderr, "factory: there is no save file at %s\n", shownPath.c_str());
        return 2;
    }
    if (!engine::SqliteStore::ReadFile(path, entries, &why)) {
        std::fprintf(stderr, "factory: %s is not a save file: it %s\n", shownPath.c_str(), why.c_str());
        return 2;
    }
    // nlohmann's object keeps keys sorted.
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : entries) {
        nlohmann::json entry;
        // A float widens to JSON's double, so a stored 0.1f prints as 0.10000000149011612.
        if (const int* i = std::get_if<int>(&value)) entry = {{"type", "int"}, {"value", *i}};
        else if (const float* f = std::get_if<float>(&value)) entry = {{"type", "float"}, {"value", *f}};
        else if (const std::string* s = std::get_if<std::string>(&value)) entry = {{"type", "string"}, {"value", *s}};
        else continue;
        // The store keeps whatever bytes a file holds; JSON output needs UTF-8. Such a key is
        // named, and shown with U+FFFD in place of each bad byte.
        try {
            (void)nlohmann::json({{key, entry}}).dump();
        } catch (const nlohmann::json::type_error&) {
            const std::string shown =
                nlohmann::json(key).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
            std::fprintf(stderr,
                         "factory: key %s holds text that is not valid UTF-8 (shown with U+FFFD for each bad "
                         "byte; the game ignores it)\n",
                         shown.c_str());
        }
        out[key] = entry;
    }
    // Replacing bad bytes rather than throwing keeps one broken entry from costing the whole dump.
    std::printf("%s\n", out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return 0;
}
