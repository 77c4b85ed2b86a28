/*
 * Reads a number from the store and forces it into the caller's range before the game uses it.
 * Both readers check the stored type first: a mismatch gives the fallback and leaves the store
 * alone, while a number out of range is corrected, reported and written back.
 */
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

const char* TypeName(ProgressStore::Type type) {
    switch (type) {
    case ProgressStore::Type::Int: return "an int";
    case ProgressStore::Type::Float: return "a float";
    case ProgressStore::Type::String: return "a text";
    case ProgressStore::Type::None: break;
    }
    return "nothing";
}

// A value of another type cannot be bounded, only passed over. It stays in the store (the game may
// yet write the key with the right type), so the notice is given once, not at every read.
template <class T>
void ReportType(const ProgressStore& store, std::string_view key, ProgressStore::Type wanted, T used) {
    // Asks the store for the type again, so it must run while the mismatched value is still there.
    std::ostringstream line;
    line << "save: \"" << key << "\" holds " << TypeName(store.TypeOf(key)) << " where the game keeps "
         << TypeName(wanted) << "; using " << used;
    store.NoticeOnce(key, line.str());
}
}  // namespace

int BoundedSavedInt(ProgressStore& store, std::string_view key, int fallback, int lo, int hi) {
    if (store.TypeOf(key) != ProgressStore::Type::Int) {
        // TypeOf differs for an absent key too; HasKey keeps a fresh save from raising notices.
        if (store.HasKey(key)) ReportType(store, key, ProgressStore::Type::Int, fallback);
        // The fallback is returned as given, not bounded to [lo, hi].
        return store.GetInt(key, fallback);
    }
    const int read = store.GetInt(key, fallback);
    // With lo 1 and hi 50, a read of 900 gives 50 and -3 gives 1. Expects lo <= hi.
    const int used = read < lo ? lo : read > hi ? hi : read;
    if (used != read) {
        Report(store, key, read, used);
        store.SetInt(key, used);
    }
    return used;
}

float BoundedSavedFloat(ProgressStore& store, std::string_view key, float fallback, float lo, float hi) {
    if (store.TypeOf(key) != ProgressStore::Type::Float) {
        if (store.HasKey(key)) ReportType(store, key, ProgressStore::Type::Float, fallback);
        return store.GetFloat(key, fallback);
    }
    const float read = store.GetFloat(key, fallback);
    // NaN is tested first because it compares false with both bounds and would pass through as if
    // in range. An infinity needs no such case: it ends at the bound on its side.
    const float used = std::isnan(read) ? fallback : read < lo ? lo : read > hi ? hi : read;
    if (used != read || std::isnan(read)) {
        Report(store, key, read, used);
        // Changes the store's value in memory; it becomes durable with the store's next successful
        // commit.
        store.SetFloat(key, used);
    }
    return used;
}

}  // namespace engine
