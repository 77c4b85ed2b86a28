// The browser build's save: one JSON text in the page's storage, opened as the game opens it.
#include <map>
#include <optional>

#include "FuzzSupport.h"
#include "engine/store/BrowserStore.h"

namespace {

// A page storage held in a map, whose reads and writes succeed on every call. Any failure to open
// a store on it is therefore the store's own answer, not the storage's.
class OneText final : public engine::TextStorage {
public:
    std::map<std::string, std::string, std::less<>> items;

    bool Read(std::string_view key, std::optional<std::string>& text, std::string&) override {
        const auto it = items.find(key);
        // A key that was never written reads as no text at all, which differs from an empty text.
        // Both count as a successful read.
        text = it == items.end() ? std::nullopt : std::optional<std::string>(it->second);
        return true;
    }
    bool Write(std::string_view key, std::string_view text, std::string&) override {
        items[std::string(key)] = std::string(text);
        return true;
    }
};

void CheckOneLine(const std::string& what, const std::string& line) {
    if (line.empty()) fuzz::Fail(what + ": empty");
    if (line.find('\n') != std::string::npos) fuzz::Fail(what + " of more than one line: " + line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::Bytes(data, size);
    std::map<std::string, engine::store_detail::Value, std::less<>> values;
    std::string why;
    // The decoder is asked on its own first, and its verdict decides below what opening the store
    // on the same text must have done.
    const bool decoded = engine::BrowserStore::Decode(text, values, why);

    auto storage = std::make_unique<OneText>();
    // The storage is handed over to the store, so this plain pointer is the way to look at what it
    // wrote. It relies on the store keeping the storage alive while it is used.
    OneText* page = storage.get();
    page->items[std::string(engine::BrowserStore::kKey)] = text;
    std::string message;
    auto store = engine::BrowserStore::Open(std::move(storage), &message);
    if (!store) fuzz::Fail("no store from a storage that reads and writes");

    if (decoded) {
        if (!message.empty()) fuzz::Fail("a readable text opened with a complaint: " + message);
        // What is kept reads back as the same values.
        const std::string once = engine::BrowserStore::Encode(values);
        // Values are compared through their encoded text: encode, decode and encode again must
        // give the same bytes, so the first encoding has to be stable already. The input itself
        // need not equal it.
        std::map<std::string, engine::store_detail::Value, std::less<>> again;
        if (!engine::BrowserStore::Decode(once, again, why)) fuzz::Fail("its own text does not read back: " + why);
        if (engine::BrowserStore::Encode(again) != once) fuzz::Fail("its own text reads back changed: " + once);
        if (store->Keys().size() != values.size()) fuzz::Fail("the store holds another number of keys than the text");
    } else {
        CheckOneLine("the reason a text is unreadable", why);
        CheckOneLine("the message on opening an unreadable text", message);
        // Nothing is lost: the broken text is kept aside, and the store starts empty.
        const auto kept = page->items.find(engine::BrowserStore::kUnreadableKey);
        // The kept copy must match the input byte for byte, including any zero bytes, since both
        // are compared as whole strings.
        if (kept == page->items.end() || kept->second != text) fuzz::Fail("the unreadable text was not kept aside");
        if (!store->Keys().empty()) fuzz::Fail("a store opened on an unreadable text is not empty");
    }
    return 0;
}
