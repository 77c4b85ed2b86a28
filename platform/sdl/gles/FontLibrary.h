#pragma once

#include "platform/sdl/gles/Font.h"

#include <map>
#include <memory>
#include <string>

namespace platform {

// The fonts texts ask for, each loaded once. The default font must load (OpenDefault); a text
// naming a font that cannot be found or read is drawn with the default one.
class FontLibrary {
public:
    explicit FontLibrary(std::string dataDir = {}) : dataDir_(std::move(dataDir)) {}

    // False with a message that names the file and the package that provides it.
    bool OpenDefault(const std::string& path, std::string& error);
    Font& Default() { return *default_; }
    Font& ForName(const std::string& name);
    bool HasDefault() const { return default_ != nullptr; }

    template <class F> void ForEach(F&& f) {
        if (default_) f(*default_);
        for (auto& [name, font] : named_)
            if (font.get() != default_) f(*font);
    }

private:
    std::string dataDir_;
    Font* default_ = nullptr;
    std::unique_ptr<Font> defaultFont_;
    std::map<std::string, std::unique_ptr<Font>> named_;
    std::map<std::string, Font*> byName_;
};

} // namespace platform
