#include "engine/ui/Sprite.h"

#include "engine/core/ComponentType.h"

#include "engine/data/TextFile.h"

// The only definition of stb_image in the engine. Static, PNG only, and decoding from memory so
// that no stdio path is compiled in: a front-end or tool that wants stb_image too may define its
// own copy without clashing with this one.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>

namespace engine {

void Sprite::Describe(Fields<Sprite>& f) {
    f.Field("shape", &Sprite::shape).EnumNames({"picture", "rect", "rounded", "circle"});
    f.Field("size", &Sprite::size)
        .Field("color", &Sprite::color)
        .Field("cornerRadius", &Sprite::cornerRadius)
        .Field("picture", &Sprite::picture);
}

void Sprite::OnLoaded() {
    if (!picture || !picture->IsPicture()) return;
    shape = SpriteShape::Picture;
    pixelWidth = picture->pixelWidth;
    pixelHeight = picture->pixelHeight;
    pixels = picture->pixels;
}

std::shared_ptr<Sprite> DecodePngSprite(const std::uint8_t* bytes, std::size_t count, std::string& error) {
    if (!bytes || count == 0 || count > static_cast<std::size_t>(INT32_MAX)) {
        error = "not a PNG picture (empty or too large)";
        return nullptr;
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    stbi_uc* data = stbi_load_from_memory(bytes, static_cast<int>(count), &w, &h, &channels, 4);
    if (!data) {
        const char* reason = stbi_failure_reason();
        error = std::string("not a PNG picture (") + (reason ? reason : "unknown reason") + ")";
        return nullptr;
    }
    auto sprite = std::make_shared<Sprite>();
    sprite->shape = SpriteShape::Picture;
    sprite->pixelWidth = w;
    sprite->pixelHeight = h;
    sprite->size = vec2(static_cast<float>(w), static_cast<float>(h));
    sprite->pixels.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u);
    stbi_image_free(data);
    sprite->assetType = &TypeRegistry::Instance().AssetOf<Sprite>();
    return sprite;
}

std::shared_ptr<Sprite> LoadPngSprite(const std::string& fullPath, std::string& error) {
    std::string bytes;
    if (!ReadTextFile(fullPath, bytes, error)) return nullptr;
    return DecodePngSprite(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), error);
}

} // namespace engine
