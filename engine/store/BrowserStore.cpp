#include "engine/store/BrowserStore.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

using nlohmann::json;
constexpr int kFormat = 1;

// JSON has no NaN nor infinity; a float that is one is kept as its name so that it reads back as
// itself (the game bounds what it reads).
json FloatToJson(float value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return value;
}

bool FloatFromJson(const json& v, float& out) {
    if (v.is_number()) {
        out = v.get<float>();
        return true;
    }
    if (!v.is_string()) return false;
    const std::string& name = v.get_ref<const std::string&>();
    if (name == "nan")
        out = std::numeric_limits<float>::quiet_NaN();
    else if (name == "inf")
        out = std::numeric_limits<float>::infinity();
    else if (name == "-inf")
        out = -std::numeric_limits<float>::infinity();
    else
        return false;
    return true;
}

std::string Quoted(const std::string& text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

} // namespace

std::string BrowserStore::Encode(const std::map<std::string, store_detail::Value, std::less<>>& values) {
    json keys = json::object();
    for (const auto& [key, value] : values) {
        switch (store_detail::TypeOf(value)) {
        case Type::Int: keys[key] = json::array({"int", std::get<int>(value)}); break;
        case Type::Float: keys[key] = json::array({"float", FloatToJson(std::get<float>(value))}); break;
        case Type::String: keys[key] = json::array({"string", std::get<std::string>(value)}); break;
        case Type::None: break;
        }
    }
    // Invalid UTF-8 in a string is replaced rather than thrown on: the rest of the progress still saves.
    return json{{"format", kFormat}, {"keys", keys}}.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool BrowserStore::Decode(std::string_view text,
                          std::map<std::string, store_detail::Value, std::less<>>& values, std::string& why) {
    const json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) {
        why = "not JSON";
        return false;
    }
    if (!doc.is_object() || !doc.contains("format") || doc["format"] != kFormat || !doc.contains("keys") ||
        !doc["keys"].is_object()) {
        why = "not a progress store of format " + std::to_string(kFormat);
        return false;
    }
    std::map<std::string, store_detail::Value, std::less<>> read;
    for (const auto& [key, entry] : doc["keys"].items()) {
        // Quoted as JSON: a key or a type name may hold a line break, and the reason is one line.
        const std::string place = "key " + Quoted(key);
        if (!entry.is_array() || entry.size() != 2 || !entry[0].is_string()) {
            why = place + " is not [type, value]";
            return false;
        }
        const std::string& type = entry[0].get_ref<const std::string&>();
        const json& v = entry[1];
        if (type == "int" && v.is_number_integer() && v.get<long long>() >= std::numeric_limits<int>::min() &&
            v.get<long long>() <= std::numeric_limits<int>::max()) {
            read[key] = v.get<int>();
        } else if (float f = 0.0f; type == "float" && FloatFromJson(v, f)) {
            read[key] = f;
        } else if (type == "string" && v.is_string()) {
            read[key] = v.get<std::string>();
        } else {
            // An array or an object is named, not printed: printing recurses once per level of
            // nesting, and a damaged text may nest deeper than the stack goes.
            const std::string held = v.is_array() ? "an array" : v.is_object() ? "an object" : v.dump();
            why = place + " holds " + held + ", not a value of type " + Quoted(type);
            return false;
        }
    }
    values = std::move(read);
    return true;
}

std::unique_ptr<BrowserStore> BrowserStore::Open(std::unique_ptr<TextStorage> storage, std::string* message) {
    std::unique_ptr<BrowserStore> store(new BrowserStore(std::move(storage)));
    if (message) message->clear();
    std::optional<std::string> text;
    std::string error;
    if (!store->storage_->Read(kKey, text, error)) {
        // Nothing can be shown of the earlier progress, and nothing of it is overwritten either until
        // the game changes something.
        store->problem_ = "the browser refused to read the saved progress: " + error;
        if (message) *message = "progress store: " + store->problem_;
        return store;
    }
    if (!text) return store;
    std::string why;
    if (Decode(*text, store->values_, why)) return store;

    std::string asideError;
    const bool keptAside = store->storage_->Write(kUnreadableKey, *text, asideError);
    if (message)
        *message = "progress store: the saved progress is unreadable (" + why + "); " +
                   (keptAside ? "it was kept under \"" + std::string(kUnreadableKey) + "\""
                              : "it could not be kept aside (" + asideError + ")") +
                   " and the game starts afresh";
    // The fresh store is written at once, so that a reload does not meet the broken text again.
    store->dirty_ = true;
    store->Write();
    return store;
}

bool BrowserStore::HasKey(std::string_view key) const {
    return values_.find(key) != values_.end();
}

ProgressStore::Type BrowserStore::TypeOf(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? Type::None : store_detail::TypeOf(it->second);
}

int BrowserStore::GetInt(std::string_view key, int defaultValue) const {
    const auto it = values_.find(key);
    return store_detail::IntOr(it == values_.end() ? nullptr : &it->second, defaultValue);
}

float BrowserStore::GetFloat(std::string_view key, float defaultValue) const {
    const auto it = values_.find(key);
    return store_detail::FloatOr(it == values_.end() ? nullptr : &it->second, defaultValue);
}

std::string BrowserStore::GetString(std::string_view key, std::string_view defaultValue) const {
    const auto it = values_.find(key);
    return store_detail::StringOr(it == values_.end() ? nullptr : &it->second, defaultValue);
}

void BrowserStore::Changed(bool changed) {
    if (!changed) return;
    dirty_ = true;
    newsSinceFailure_ = true;
}

void BrowserStore::SetInt(std::string_view key, int value) {
    auto it = values_.try_emplace(std::string(key)).first;
    Changed(store_detail::AssignInt(it->second, value));
}

void BrowserStore::SetFloat(std::string_view key, float value) {
    auto it = values_.try_emplace(std::string(key)).first;
    Changed(store_detail::AssignFloat(it->second, value));
}

void BrowserStore::SetString(std::string_view key, std::string_view value) {
    auto it = values_.try_emplace(std::string(key)).first;
    Changed(store_detail::AssignString(it->second, value));
}

void BrowserStore::DeleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    Changed(true);
}

std::vector<std::string> BrowserStore::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& [key, value] : values_)
        keys.push_back(key);
    return keys;
}

void BrowserStore::Write() {
    std::string error;
    if (storage_->Write(kKey, Encode(values_), error)) {
        ++writes_;
        dirty_ = false;
        if (!problem_.empty() && log_) log_("progress store: saved again");
        problem_.clear();
        return;
    }
    const std::string problem = "the browser refused to save the progress: " + error;
    // One line per new answer, not one per frame of a full storage.
    if (problem != problem_ && log_) log_("progress store: " + problem + " (kept in memory; retrying)");
    problem_ = problem;
    newsSinceFailure_ = false;
    commitsSinceFailure_ = 0;
}

void BrowserStore::Commit() {
    if (!dirty_) return;
    if (!problem_.empty() && !newsSinceFailure_ && ++commitsSinceFailure_ < kRetryCommits) return;
    Write();
}

void BrowserStore::Flush() {
    if (dirty_) Write();
}

} // namespace engine
