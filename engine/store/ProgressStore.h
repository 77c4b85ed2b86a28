#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The persistent key-value store of the player's progress. Writes take effect in memory at
// once; Commit() (called by the world once per frame, after destruction) makes the frame's
// changes durable as one unit. A read of the wrong type answers the default.
class ProgressStore {
public:
    enum class Type { None, Int, Float, String };

    virtual ~ProgressStore() = default;

    virtual bool HasKey(std::string_view key) const = 0;
    virtual Type TypeOf(std::string_view key) const = 0;
    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
    virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;

    virtual void SetInt(std::string_view key, int value) = 0;
    virtual void SetFloat(std::string_view key, float value) = 0;
    virtual void SetString(std::string_view key, std::string_view value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    // Every key present, sorted.
    virtual std::vector<std::string> Keys() const = 0;

    // Makes everything written since the last commit durable in one transaction.
    virtual void Commit() = 0;
    // Commits and waits until the disk holds everything (pause, quit).
    virtual void Flush() = 0;

    // Where notices about the saved values go, one line each (a value bounded on read, see
    // SavedValue.h); standard error while unset. They are about the player's data, so the world's
    // log switch, which a game may turn off, does not silence them.
    using NoticeFn = std::function<void(const std::string&)>;
    void SetNotices(NoticeFn notices) { notices_ = std::move(notices); }
    void Notice(const std::string& line) const;
    // Gives `line` as a notice the first time it is asked for `key`, and says nothing after: for a
    // fault that every read of the key meets again.
    void NoticeOnce(std::string_view key, const std::string& line) const;

private:
    NoticeFn notices_;
    mutable std::set<std::string, std::less<>> noticed_;
};

}  // namespace engine
