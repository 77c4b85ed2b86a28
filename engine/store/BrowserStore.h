#pragma once

#include "engine/store/MemoryStore.h"
#include "engine/store/ProgressStore.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Where a BrowserStore keeps its text: in the browser build, the page's localStorage through a small
// script bridge; anything that holds texts by key elsewhere (tests). Both calls answer false with the
// storage's own reason when it cannot do what was asked (storage refused, quota exceeded).
class TextStorage {
public:
    virtual ~TextStorage() = default;
    // `text` is empty (nullopt) when nothing is kept under `key`.
    virtual bool Read(std::string_view key, std::optional<std::string>& text, std::string& error) = 0;
    virtual bool Write(std::string_view key, std::string_view text, std::string& error) = 0;
};

// Progress kept as one JSON text in a browser's storage. Every key lives in memory and reads never touch
// the storage; Commit() writes the whole text once when something changed since the last write, so a
// frame costs one write at most and a reload finds everything up to the last frame. A write the storage
// refuses is not lost: the changes stay pending and are written again at the next commit that has news,
// once a second otherwise, and at Flush(); Problem() says what the storage answered until a write goes
// through, for the page to show.
class BrowserStore final : public ProgressStore {
public:
    using LogFn = std::function<void(const std::string&)>;

    static constexpr std::string_view kKey = "factory.progress";
    // A text under kKey that is not a readable store is kept here before a fresh store replaces it.
    static constexpr std::string_view kUnreadableKey = "factory.progress.unreadable";
    static constexpr int kRetryCommits = 60;

    // Reads the progress kept in `storage`. A broken text is moved to kUnreadableKey and the store starts
    // empty, and a storage that cannot be read gives an empty store that still tries to write; either way
    // `message` (may be null) receives one line saying so, and is empty otherwise.
    static std::unique_ptr<BrowserStore> Open(std::unique_ptr<TextStorage> storage, std::string* message);

    // The JSON text a store with these values is kept as, and back (false with the reason).
    static std::string Encode(const std::map<std::string, store_detail::Value, std::less<>>& values);
    static bool Decode(std::string_view text, std::map<std::string, store_detail::Value, std::less<>>& values,
                       std::string& why);

    bool HasKey(std::string_view key) const override;
    Type TypeOf(std::string_view key) const override;
    int GetInt(std::string_view key, int defaultValue = 0) const override;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;

    void SetInt(std::string_view key, int value) override;
    void SetFloat(std::string_view key, float value) override;
    void SetString(std::string_view key, std::string_view value) override;
    void DeleteKey(std::string_view key) override;
    std::vector<std::string> Keys() const override;

    void Commit() override;
    // localStorage writes synchronously: a flush is a commit that retries a refused write at once.
    void Flush() override;

    void SetLog(LogFn log) { log_ = std::move(log); }
    // Empty while the storage holds everything; otherwise the storage's answer to the last write.
    const std::string& Problem() const { return problem_; }
    bool Pending() const { return dirty_; }
    long Writes() const { return writes_; }

private:
    explicit BrowserStore(std::unique_ptr<TextStorage> storage) : storage_(std::move(storage)) {}
    void Changed(bool changed);
    void Write();

    std::unique_ptr<TextStorage> storage_;
    std::map<std::string, store_detail::Value, std::less<>> values_;
    LogFn log_;
    std::string problem_;
    bool dirty_ = false;
    bool newsSinceFailure_ = false;
    int commitsSinceFailure_ = 0;
    long writes_ = 0;
};

} // namespace engine
