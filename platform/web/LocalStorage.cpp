/*
 * Keeps texts in the browser's localStorage by way of two inline scripts that catch the browser's
 * exceptions and answer with one allocated string. Take copies that string and frees it, and Read
 * and Write then split the leading letter from the rest to tell a value from an error.
 */
#include "platform/web/LocalStorage.h"

#include <cstdlib>
#include <emscripten.h>
#include <memory>
#include <string>

namespace {

// Each answers a text the caller frees: its first letter says what happened ("v" a value follows,
// "n" nothing is stored, "o" written, "e" the browser's error follows).
// clang-format off
EM_JS(char*, factory_storage_read, (const char* key), {
    var out;
    try {
        var value = window.localStorage.getItem(UTF8ToString(key));
        // getItem gives null only for a missing key, so a stored empty text answers "v" alone and
        // stays distinct from "n".
        out = value === null ? "n" : "v" + value;
    } catch (e) {
        out = "e" + (e && e.name ? e.name + ": " + e.message : String(e));
    }
    var size = lengthBytesUTF8(out) + 1;
    var p = _malloc(size);
    stringToUTF8(out, p, size);
    return p;
});

EM_JS(char*, factory_storage_write, (const char* key, const char* text, int length), {
    var out = "o";
    try {
        // The length bounds the read, since the data of a string_view need not end in a zero byte.
        window.localStorage.setItem(UTF8ToString(key), UTF8ToString(text, length));
    } catch (e) {
        out = "e" + (e && e.name ? e.name + ": " + e.message : String(e));
    }
    var size = lengthBytesUTF8(out) + 1;
    var p = _malloc(size);
    stringToUTF8(out, p, size);
    return p;
});
// clang-format on

std::string Take(char* answer) {
    // The script side allocated this with _malloc, so it goes back through free, even if the copy
    // below throws.
    std::unique_ptr<char, decltype(&std::free)> owned(answer, &std::free);
    return answer ? std::string(answer) : std::string("eno answer from the page");
}

} // namespace

namespace platform {

bool LocalStorage::Read(std::string_view key, std::optional<std::string>& text, std::string& error) {
    const std::string answer = Take(factory_storage_read(std::string(key).c_str()));
    switch (answer.empty() ? 'e' : answer[0]) {
    case 'v': text = answer.substr(1); return true;
    // A missing key is a success with an empty optional; on failure text is left untouched.
    case 'n': text.reset(); return true;
    default: error = answer.empty() ? "no answer" : answer.substr(1); return false;
    }
}

bool LocalStorage::Write(std::string_view key, std::string_view text, std::string& error) {
    const std::string answer =
        Take(factory_storage_write(std::string(key).c_str(), text.data(), static_cast<int>(text.size())));
    if (answer == "o") return true;
    error = answer.empty() ? "no answer" : answer.substr(1);
    return false;
}

} // namespace platform
