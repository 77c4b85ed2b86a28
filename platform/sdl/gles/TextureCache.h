#pragma once

#include "platform/sdl/gles/Gl.h"
#include "platform/sdl/gles/UiPainter.h"

#include <cstdint>
#include <map>
#include <memory>

namespace platform {

// GPU copies of the pictures and font atlases the interface shows, made on first use. A picture
// whose sprite is gone (its scene unloaded) loses its texture at the next Prune.
class TextureCache : public TextureSource {
public:
    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    ~TextureCache() override;

    std::uint32_t PictureTexture(const std::shared_ptr<engine::Sprite>& sprite) override;
    std::uint32_t FontTexture(Font& font) override;
    void Prune();
    void Release();
    std::size_t TextureCount() const { return pictures_.size() + fonts_.size(); }

private:
    struct Picture {
        std::weak_ptr<engine::Sprite> sprite;
        GLuint texture = 0;
    };
    struct FontAtlas {
        GLuint texture = 0;
        std::uint32_t revision = 0;
    };
    std::map<const engine::Sprite*, Picture> pictures_;
    std::map<const Font*, FontAtlas> fonts_;
};

} // namespace platform
