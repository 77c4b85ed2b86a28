#pragma once

#include "engine/store/BrowserStore.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace testing_support {

// A page's localStorage as a BrowserStore sees it: texts by key, shared with the test through `Page`
// so that it outlives the store (a reload is a new store on the same page), with switches for a
// storage that is full or refuses to be read.
struct Page {
    std::map<std::string, std::string, std::less<>> items;
    std::string refuseWrites; // non-empty: every write fails with this reason
    std::string refuseReads;
    int writes = 0;
};

class FakeTextStorage final : public engine::TextStorage {
public:
    explicit FakeTextStorage(std::shared_ptr<Page> page) : page_(std::move(page)) {}

    bool Read(std::string_view key, std::optional<std::string>& text, std::string& error) override {
        if (!page_->refuseReads.empty()) {
            error = page_->refuseReads;
            return false;
        }
        const auto it = page_->items.find(key);
        text = it == page_->items.end() ? std::nullopt : std::optional<std::string>(it->second);
        return true;
    }
    bool Write(std::string_view key, std::string_view text, std::string& error) override {
        if (!page_->refuseWrites.empty()) {
            error = page_->refuseWrites;
            return false;
        }
        ++page_->writes;
        page_->items[std::string(key)] = std::string(text);
        return true;
    }

private:
    std::shared_ptr<Page> page_;
};

inline std::unique_ptr<engine::BrowserStore> OpenOnPage(const std::shared_ptr<Page>& page,
                                                        std::string* message = nullptr) {
    return engine::BrowserStore::Open(std::make_unique<FakeTextStorage>(page), message);
}

} // namespace testing_support
