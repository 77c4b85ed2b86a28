/*
 * Keeps typed values by key in a sorted map, and supplies the assign and read helpers that work on
 * a single value whatever store holds it. A getter looks the key up with Find, which may give
 * null, and passes the result to an *Or helper that turns null or a wrong type into the default. A
 * setter goes through SlotFor, which creates the entry when needed, and an Assign* helper fills
 * it. Nothing here locks, so callers on several threads must take turns.
 */
#include "engine/store/MemoryStore.h"

#include "engine/core/Math.h"

#include <cstdint>
#include <cstring>

namespace engine {

// TypeOf casts index() straight to Type, so an alternative added or moved on one side alone would
// give values the wrong type.
static_assert(std::variant_size_v<store_detail::Value> == 4 &&
                  static_cast<std::size_t>(ProgressStore::Type::String) == 3,
              "store_detail::Value alternatives must follow ProgressStore::Type");

namespace store_detail {

bool AssignInt(Value& slot, int value) {
    // An empty slot or one of another type gives a null pointer here and counts as changed: int 1
    // over float 1.0 replaces the value and its type.
    if (const int* current = std::get_if<int>(&slot); current && *current == value) {
        return false;
    }
    slot = value;
    return true;
}

bool AssignFloat(Value& slot, float value) {
    // With == a NaN rewritten every frame would look new every time, and -0 written over 0 would
    // be dropped.
    if (const float* current = std::get_if<float>(&slot);
        current && FloatBits(*current) == FloatBits(value)) {
        return false;
    }
    slot = value;
    return true;
}

bool AssignString(Value& slot, std::string_view value) {
    if (std::string* current = std::get_if<std::string>(&slot)) {
        if (*current == value) {
            return false;
        }
        // Reuses the buffer: a key rewritten every frame should not allocate every frame.
        current->assign(value);
        return true;
    }
    // Reached only when the slot holds no string, so there is no buffer to reuse.
    slot.emplace<std::string>(value);
    return true;
}

int IntOr(const Value* value, int fallback) {
    const int* stored = value ? std::get_if<int>(value) : nullptr;
    return stored ? *stored : fallback;
}

float FloatOr(const Value* value, float fallback) {
    const float* stored = value ? std::get_if<float>(value) : nullptr;
    return stored ? *stored : fallback;
}

std::string StringOr(const Value* value, std::string_view fallback) {
    const std::string* stored = value ? std::get_if<std::string>(value) : nullptr;
    return stored ? *stored : std::string(fallback);
}

} // namespace store_detail

// The pointer leads into the map's own node: adding other keys leaves it valid, erasing this key
// does not.
const store_detail::Value* MemoryStore::Find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

store_detail::Value& MemoryStore::SlotFor(std::string_view key) {
    // The first key not less than `key` is either the match or the place to insert before. With
    // "a" and "c" stored, "b" lands on "c" and goes in ahead of it without a second search.
    auto it = values_.lower_bound(key);
    if (it == values_.end() || it->first != key) {
        // The new value is monostate, yet HasKey would already answer true, so a caller must
        // assign to the slot at once.
        it = values_.emplace_hint(it, std::string(key), store_detail::Value{});
    }
    return it->second;
}

bool MemoryStore::HasKey(std::string_view key) const {
    return Find(key) != nullptr;
}

ProgressStore::Type MemoryStore::TypeOf(std::string_view key) const {
    const store_detail::Value* value = Find(key);
    return value ? store_detail::TypeOf(*value) : Type::None;
}

int MemoryStore::GetInt(std::string_view key, int defaultValue) const {
    return store_detail::IntOr(Find(key), defaultValue);
}

float MemoryStore::GetFloat(std::string_view key, float defaultValue) const {
    return store_detail::FloatOr(Find(key), defaultValue);
}

std::string MemoryStore::GetString(std::string_view key, std::string_view defaultValue) const {
    return store_detail::StringOr(Find(key), defaultValue);
}

// The setters drop the changed flag, since no commit here needs it.
void MemoryStore::SetInt(std::string_view key, int value) {
    store_detail::AssignInt(SlotFor(key), value);
}

void MemoryStore::SetFloat(std::string_view key, float value) {
    store_detail::AssignFloat(SlotFor(key), value);
}

void MemoryStore::SetString(std::string_view key, std::string_view value) {
    store_detail::AssignString(SlotFor(key), value);
}

void MemoryStore::DeleteKey(std::string_view key) {
    if (const auto it = values_.find(key); it != values_.end()) {
        values_.erase(it);
    }
}

std::vector<std::string> MemoryStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    // Map order makes the list sorted, as ProgressStore promises.
    for (const auto& [key, value] : values_) keys.push_back(key);
    return keys;
}

} // namespace engine
