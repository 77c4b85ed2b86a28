/*
 * Uploads sprite pictures and font atlases to GL on first request and hands back the same texture
 * afterwards. Pictures are keyed by sprite address and checked through a weak reference, so the
 * cache does not keep sprites alive; atlases are keyed by font address and uploaded again when the
 * font's revision changes. Requests, Prune and Release call GL and need its context current.
 */
#include "platform/sdl/gles/TextureCache.h"

#include "engine/ui/Sprite.h"
#include "platform/sdl/gles/Font.h"

namespace platform {

TextureCache::~TextureCache() {
    Release();
}

void TextureCache::Release() {
    for (auto& [key, p] : pictures_)
        if (p.texture) glDeleteTextures(1, &p.texture);
    for (auto& [key, f] : fonts_)
        if (f.texture) glDeleteTextures(1, &f.texture);
    // Emptying the maps makes a second Release harmless and lets later requests upload everything
    // anew.
    pictures_.clear();
    fonts_.clear();
}

std::uint32_t TextureCache::PictureTexture(const std::shared_ptr<engine::Sprite>& sprite) {
    if (!sprite || sprite->pixelWidth <= 0 || sprite->pixelHeight <= 0 ||
        sprite->pixels.size() < static_cast<std::size_t>(sprite->pixelWidth) * sprite->pixelHeight * 4)
        return 0;
    auto it = pictures_.find(sprite.get());
    // The address is only a key; the entry counts if its weak reference still leads to this very
    // sprite. Pixels changed inside a sprite already cached are not uploaded again.
    if (it != pictures_.end() && it->second.sprite.lock() == sprite) return it->second.texture;
    if (it != pictures_.end()) {
        // The address came back for a new sprite: the old texture is stale.
        glDeleteTextures(1, &it->second.texture);
        pictures_.erase(it);
    }
    Picture p;
    p.sprite = sprite;
    glGenTextures(1, &p.texture);
    glBindTexture(GL_TEXTURE_2D, p.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sprite->pixelWidth, sprite->pixelHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, sprite->pixels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    pictures_[sprite.get()] = p;
    return p.texture;
}

std::uint32_t TextureCache::FontTexture(Font& font) {
    // A first request inserts an entry with texture 0, which marks the atlas as not yet created.
    FontAtlas& atlas = fonts_[&font];
    if (atlas.texture && atlas.revision == font.Revision()) return atlas.texture;
    const bool fresh = atlas.texture == 0;
    if (fresh) glGenTextures(1, &atlas.texture);
    glBindTexture(GL_TEXTURE_2D, atlas.texture);
    // Atlas rows hold one byte per pixel, and GL's default alignment of four would misread rows
    // whose length is not a multiple of four.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (fresh) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, Font::kAtlasSize, Font::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                     font.AtlasPixels().data());
        // No mipmaps are made for the atlas, and GL's default minifying filter needs them, so a
        // plain linear one must be set.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, Font::kAtlasSize, Font::kAtlasSize, GL_RED, GL_UNSIGNED_BYTE,
                        font.AtlasPixels().data());
    }
    atlas.revision = font.Revision();
    return atlas.texture;
}

// Only pictures are dropped here; font entries stay until Release.
void TextureCache::Prune() {
    for (auto it = pictures_.begin(); it != pictures_.end();) {
        if (it->second.sprite.expired()) {
            glDeleteTextures(1, &it->second.texture);
            it = pictures_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace platform
