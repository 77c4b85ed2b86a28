#pragma once

#include <functional>
#include <string>

namespace engine {

// The game's log. The game may switch it off; messages that the player must see (a save file
// moved aside, a broken data file) are printed by the application, not through this log.
class Log {
public:
    bool enabled = true;

    void Info(const std::string& message) const;
    void Warning(const std::string& message) const;

    // Where lines go; stderr by default. Tests capture it.
    std::function<void(const std::string&)> sink;
};

}  // namespace engine
