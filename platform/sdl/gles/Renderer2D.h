#pragma once

#include "engine/core/Math.h"
#include "platform/sdl/gles/Batch2D.h"
#include "platform/sdl/gles/Gl.h"
#include "platform/sdl/gles/ShaderProgram.h"

#include <string>

namespace platform {

// Draws a Batch2D over whatever is on screen: one shader for flat, rounded, glyph and soft-disc
// fragments, one buffer upload per frame, one draw call per texture or clip change.
class Renderer2D {
public:
    Renderer2D() = default;
    Renderer2D(const Renderer2D&) = delete;
    Renderer2D& operator=(const Renderer2D&) = delete;
    ~Renderer2D();

    bool Init(const GlProfile& profile, std::string& error);
    void Release();
    // `framebufferSize` in pixels; the batch is in the same pixels.
    void Draw(const Batch2D& batch, const glm::ivec2& framebufferSize);
    int LastDrawCalls() const { return drawCalls_; }

private:
    ShaderProgram program_;
    GLuint vao_ = 0;
    GLuint vbo_ = 0;
    GLuint white_ = 0;
    GLint screenLoc_ = -1;
    GLint textureLoc_ = -1;
    int drawCalls_ = 0;
};

} // namespace platform
