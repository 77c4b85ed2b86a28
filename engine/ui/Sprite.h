#pragma once

#include "engine/core/Math.h"
#include "engine/data/Asset.h"
#include "engine/data/Fields.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class SpriteShape { Picture, Rect, Rounded, Circle };

// A picture the user interface shows: either decoded pixels (a PNG under data/) or a flat shape
// that the front-end draws itself (a rounded panel, a circle). The native size, in canvas units,
// is the picture's pixel size or the shape's `size`.
class Sprite : public Asset {
public:
    SpriteShape shape = SpriteShape::Rect;
    vec2 size{100.0f, 100.0f};
    Color color{1.0f};         // a shape's fill; a picture is tinted by its image's colour instead
    float cornerRadius = 0.0f; // rounded shapes, in canvas units

    // A sprite file may show a PNG (an icon painted by our tool) at its `size`: the picture's
    // pixels become this sprite's once it has loaded.
    std::shared_ptr<Sprite> picture;

    // Pictures only: RGBA, 8 bits per channel, rows from the top, for the front-end to upload.
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::vector<std::uint8_t> pixels;

    vec2 NativeSize() const { return size; }
    bool IsPicture() const { return shape == SpriteShape::Picture; }

    static void Describe(Fields<Sprite>& f);
    void OnLoaded() override;
};

// Decodes PNG bytes into a picture sprite; null with `error` set when they are not a PNG.
std::shared_ptr<Sprite> DecodePngSprite(const std::uint8_t* bytes, std::size_t count, std::string& error);
// Reads and decodes a PNG file (the asset cache's loader for ".png").
std::shared_ptr<Sprite> LoadPngSprite(const std::string& fullPath, std::string& error);

} // namespace engine
