#pragma once

#include "engine/store/BrowserStore.h"

namespace platform {

// The page's localStorage, reached through a small script bridge: synchronous, so a write that
// answers true is there for the next load of the page. The browser's exception (a full quota,
// storage switched off for the site) comes back as the error text.
class LocalStorage final : public engine::TextStorage {
public:
    bool Read(std::string_view key, std::optional<std::string>& text, std::string& error) override;
    bool Write(std::string_view key, std::string_view text, std::string& error) override;
};

} // namespace platform
