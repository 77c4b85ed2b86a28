#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace platform {

// How a 2D vertex's fragment is coloured.
enum class Shade2D : int {
    Flat = 0,     // colour x texture
    Rounded = 1,  // colour x texture inside a rounded rectangle (smooth edge)
    Glyph = 2,    // colour where the distance field of a glyph is inside
    SoftDisc = 3, // colour fading from the centre of an ellipse to its rim
};

// One vertex of the 2D layer: screen pixels with the origin at the bottom left (the engine's
// screen points), texture coordinate, colour, and what the fragment needs to draw a shape:
// `local` is the point relative to the shape's centre in pixels and `shape` holds the half size
// and corner radius in pixels and the shade (or, for glyphs, the edge threshold in x).
struct Vertex2D {
    engine::vec2 position{0.0f};
    engine::vec2 uv{0.0f};
    engine::vec4 color{1.0f};
    engine::vec2 local{0.0f};
    engine::vec4 shape{0.0f};
};

// A run of triangles drawn with one texture and one clip rectangle.
struct DrawCommand2D {
    std::uint32_t texture = 0; // 0: plain white
    bool clipped = false;
    engine::vec2 clipMin{0.0f};
    engine::vec2 clipMax{0.0f};
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
};

// The 2D layer of a frame as triangles, grouped into as few draw commands as texture and clip
// changes allow. Pure data: the GL side (Renderer2D) uploads and draws it.
class Batch2D {
public:
    void Clear();
    void SetTexture(std::uint32_t texture);
    void SetClip(bool clipped, const engine::vec2& min = engine::vec2(0.0f),
                 const engine::vec2& max = engine::vec2(0.0f));
    void AddTriangle(const Vertex2D& a, const Vertex2D& b, const Vertex2D& c);
    // Two triangles a-b-c and a-c-d.
    void AddQuad(const Vertex2D& a, const Vertex2D& b, const Vertex2D& c, const Vertex2D& d);
    // Triangles from `centre` to each pair of consecutive rim points.
    void AddFan(const Vertex2D& centre, const std::vector<Vertex2D>& rim);

    const std::vector<Vertex2D>& Vertices() const { return vertices_; }
    const std::vector<DrawCommand2D>& Commands() const { return commands_; }

private:
    DrawCommand2D& Current();

    std::vector<Vertex2D> vertices_;
    std::vector<DrawCommand2D> commands_;
    std::uint32_t texture_ = 0;
    bool clipped_ = false;
    engine::vec2 clipMin_{0.0f};
    engine::vec2 clipMax_{0.0f};
};

} // namespace platform
