/*
 * Keeps the default font and loads others the first time a text names them, remembering the answer
 * for each name.
 */
#include "platform/sdl/gles/FontLibrary.h"

namespace platform {

bool FontLibrary::OpenDefault(const std::string& path, std::string& error) {
    auto font = std::make_unique<Font>();
    std::string why;
    if (!font->Load(path, why)) {
        error = why + " (the default font; Debian's fonts-dejavu-core provides it, or set FACTORY_FONT)";
        return false;
    }
    defaultFont_ = std::move(font);
    default_ = defaultFont_.get();
    return true;
}

Font& FontLibrary::ForName(const std::string& name) {
    if (name.empty() || !default_) return *default_;
    if (auto it = byName_.find(name); it != byName_.end()) return *it->second;
    const std::string path = ResolveFontPath(name, dataDir_);
    Font* chosen = default_;
    // A name that resolves to the default's file shares that font and its atlas instead of loading
    // it twice.
    if (path != default_->Path()) {
        auto font = std::make_unique<Font>();
        std::string ignored;
        if (font->Load(path, ignored)) {
            chosen = font.get();
            named_[name] = std::move(font);
        }
    }
    // Fallbacks are remembered too, so a font that failed to load is not read again for every
    // text.
    byName_[name] = chosen;
    return *chosen;
}

} // namespace platform
