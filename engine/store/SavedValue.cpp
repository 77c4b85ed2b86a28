#include "engine/store/SavedValue.h"

#include <cmath>
#include <sstream>
#include <string>

namespace engine {

namespace {
template <class T>
void Report(const ProgressStore& store, std::string_view key, T read, T used) {
    std::ostringstream line;
    line << "save: \"" << key << "\" holds " << read << ", outside what the game reaches; using " << used;
    store.Notice(line.str());
}
}  // namespace

int BoundedSavedInt(ProgressStore& store, std::string_view key, int fallback, int lo, int hi) {
    if (store.TypeOf(key) != ProgressStore::Type::Int) return store.GetInt(key, fallback);
    const int read = store.GetInt(key, fallback);
    const int used = read < lo ? lo : read > hi ? hi : read;
    if (used != read) {
        Report(store, key, read, used);
        store.SetInt(key, used);
    }
    return used;
}

float BoundedSavedFloat(ProgressStore& store, std::string_view key, float fallback, float lo, float hi) {
    if (store.TypeOf(key) != ProgressStore::Type::Float) return store.GetFloat(key, fallback);
    const float read = store.GetFloat(key, fallback);
    const float used = std::isnan(read) ? fallback : read < lo ? lo : read > hi ? hi : read;
    if (used != read || std::isnan(read)) {
        Report(store, key, read, used);
        store.SetFloat(key, used);
    }
    return used;
}

}  // namespace engine
