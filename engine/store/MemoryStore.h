#pragma once

#include "engine/store/ProgressStore.h"

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

namespace store_detail {

// One stored value. The alternatives are ordered like ProgressStore::Type so that index() is the type;
// monostate stands for "no value" (a deletion not yet made durable, in SqliteStore).
using Value = std::variant<std::monostate, int, float, std::string>;

inline ProgressStore::Type TypeOf(const Value& value) {
    return static_cast<ProgressStore::Type>(value.index());
}

// Each Assign* writes into `slot` and answers whether any read of it could now answer differently, so
// that writing the value a key already holds costs nothing at commit. Floats compare by bits: -0 is not 0
// and a NaN equals only the very same NaN.
bool AssignInt(Value& slot, int value);
bool AssignFloat(Value& slot, float value);
bool AssignString(Value& slot, std::string_view value);

int IntOr(const Value* value, int fallback);
float FloatOr(const Value* value, float fallback);
std::string StringOr(const Value* value, std::string_view fallback);

} // namespace store_detail

// Progress kept only in memory: for tests, and for a game that could not open its file. Commit and Flush
// have nothing to make durable.
class MemoryStore final : public ProgressStore {
public:
    bool HasKey(std::string_view key) const override;
    Type TypeOf(std::string_view key) const override;
    int GetInt(std::string_view key, int defaultValue = 0) const override;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;

    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void DeleteKey(std::string_view key) override;

    void Commit() override {}
    void Flush() override {}

    std::vector<std::string> Keys() const override;
    std::size_t KeyCount() const { return values_.size(); }

private:
    store_detail::Value& SlotFor(std::string_view key);
    const store_detail::Value* Find(std::string_view key) const;

    std::map<std::string, store_detail::Value, std::less<>> values_;
};

} // namespace engine
