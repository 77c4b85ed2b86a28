#include "SaveDump.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/SqliteStore.h"

int DumpSave(const std::string& path) {
    std::vector<std::pair<std::string, engine::store_detail::Value>> entries;
    std::string why;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        std::fprintf(stderr, "factory: there is no save file at %s\n", path.c_str());
        return 2;
    }
    if (!engine::SqliteStore::ReadFile(path, entries, &why)) {
        std::fprintf(stderr, "factory: %s is not a save file: it %s\n", path.c_str(), why.c_str());
        return 2;
    }
    // nlohmann's object keeps keys sorted.
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [key, value] : entries) {
        nlohmann::json entry;
        if (const int* i = std::get_if<int>(&value)) entry = {{"type", "int"}, {"value", *i}};
        else if (const float* f = std::get_if<float>(&value)) entry = {{"type", "float"}, {"value", *f}};
        else if (const std::string* s = std::get_if<std::string>(&value)) entry = {{"type", "string"}, {"value", *s}};
        else continue;
        out[key] = entry;
    }
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}
