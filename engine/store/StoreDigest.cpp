/*
 * Reduces a list of key and value pairs to one 64-bit hash, whatever order the pairs arrive in.
 * The store overload copies its keys and values into such a list and hands it to the vector
 * overload, which sorts by key and feeds each pair to a single running hash.
 */
#include "engine/store/StoreDigest.h"

#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {
namespace {

// FNV-1a: small, and plenty to tell one state of a save from another in a test.
class Fnv {
public:
    void Bytes(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash_ ^= bytes[i];
            hash_ *= 0x100000001b3ull;
        }
    }
    // The length goes in before the characters, so that neighbouring strings cannot run together:
    // "ab" then "c" feeds different bytes from "a" then "bc".
    void Text(const std::string& text) {
        const std::uint64_t size = text.size();
        Bytes(&size, sizeof size);
        Bytes(text.data(), text.size());
    }
    template <class T>
    void Number(T value) {
        Bytes(&value, sizeof value);
    }
    std::uint64_t Value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

void Add(Fnv& fnv, const std::string& key, const store_detail::Value& value) {
    fnv.Text(key);
    // The variant's position tells the types apart: int 0 and float 0 would otherwise both feed
    // four zero bytes. Reordering the variant's alternatives therefore changes digests.
    fnv.Number(static_cast<std::uint8_t>(value.index()));
    if (const int* i = std::get_if<int>(&value)) {
        fnv.Number(static_cast<std::int32_t>(*i));
    } else if (const float* f = std::get_if<float>(&value)) {
        float v = *f;
        if (std::isnan(v)) v = std::numeric_limits<float>::quiet_NaN();
        fnv.Number(FloatBits(v));
    } else if (const std::string* s = std::get_if<std::string>(&value)) {
        fnv.Text(*s);
    }
}

}  // namespace

std::uint64_t StoreDigest(const std::vector<std::pair<std::string, store_detail::Value>>& entries) {
    // Pointers into entries, so that sorting moves no strings; entries must stay unchanged until
    // the hash is done.
    std::vector<const std::pair<std::string, store_detail::Value>*> sorted;
    sorted.reserve(entries.size());
    for (const auto& entry : entries) sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    Fnv fnv;
    for (const auto* entry : sorted) Add(fnv, entry->first, entry->second);
    return fnv.Value();
}

std::uint64_t StoreDigest(const ProgressStore& store) {
    std::vector<std::pair<std::string, store_detail::Value>> entries;
    for (const std::string& key : store.Keys()) {
        switch (store.TypeOf(key)) {
        case ProgressStore::Type::Int: entries.emplace_back(key, store.GetInt(key)); break;
        case ProgressStore::Type::Float: entries.emplace_back(key, store.GetFloat(key)); break;
        case ProgressStore::Type::String: entries.emplace_back(key, store.GetString(key)); break;
        // A key without a type adds nothing, not even its name.
        case ProgressStore::Type::None: break;
        }
    }
    return StoreDigest(entries);
}

}  // namespace engine
