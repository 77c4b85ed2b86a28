/*
 * Collects 2D triangles into one vertex array and cuts it into draw commands. Texture and clip are
 * pending state that costs nothing until a triangle arrives; then Current picks the command that
 * takes it. Commands therefore cover consecutive vertex ranges in the order drawn.
 */
#include "platform/sdl/gles/Batch2D.h"

namespace platform {

void Batch2D::Clear() {
    vertices_.clear();
    commands_.clear();
    texture_ = 0;
    clipped_ = false;
}

void Batch2D::SetTexture(std::uint32_t texture) {
    texture_ = texture;
}

void Batch2D::SetClip(bool clipped, const engine::vec2& min, const engine::vec2& max) {
    clipped_ = clipped;
    clipMin_ = min;
    clipMax_ = max;
}

// Two quads with texture 5 share one command of 12 vertices; a third with texture 7 opens a
// command at firstVertex 12. Clip corners are compared only when clipping is on, so leftover
// corners never split a run.
DrawCommand2D& Batch2D::Current() {
    if (!commands_.empty()) {
        DrawCommand2D& last = commands_.back();
        const bool sameClip =
            last.clipped == clipped_ && (!clipped_ || (last.clipMin == clipMin_ && last.clipMax == clipMax_));
        if (last.texture == texture_ && sameClip) return last;
        if (last.vertexCount == 0) {
            last.texture = texture_;
            last.clipped = clipped_;
            last.clipMin = clipMin_;
            last.clipMax = clipMax_;
            return last;
        }
    }
    DrawCommand2D c;
    c.texture = texture_;
    c.clipped = clipped_;
    c.clipMin = clipMin_;
    c.clipMax = clipMax_;
    c.firstVertex = static_cast<std::uint32_t>(vertices_.size());
    commands_.push_back(c);
    return commands_.back();
}

void Batch2D::AddTriangle(const Vertex2D& a, const Vertex2D& b, const Vertex2D& c) {
    DrawCommand2D& cmd = Current();
    vertices_.push_back(a);
    vertices_.push_back(b);
    vertices_.push_back(c);
    cmd.vertexCount += 3;
}

void Batch2D::AddQuad(const Vertex2D& a, const Vertex2D& b, const Vertex2D& c, const Vertex2D& d) {
    AddTriangle(a, b, c);
    AddTriangle(a, c, d);
}

void Batch2D::AddFan(const Vertex2D& centre, const std::vector<Vertex2D>& rim) {
    // The rim is not closed: a full disc must repeat its first point at the end. Fewer than two
    // points add nothing.
    for (std::size_t i = 1; i < rim.size(); ++i)
        AddTriangle(centre, rim[i - 1], rim[i]);
}

} // namespace platform
