/*
 * Draws a finished 2D batch in one pass: the vertices are uploaded together, then each command
 * draws its own range with its texture and clip rectangle. One shader covers all the shapes,
 * choosing by a number stored in the vertices, so a change of shape needs no change of program.
 * Init must have succeeded, with the GL context current, before Draw is called.
 */
#include "platform/sdl/gles/Renderer2D.h"

#include <cstddef>

namespace platform {

namespace {

// Positions are pixels from the bottom left: 0 maps to -1 and uScreen to 1. The attribute
// locations must match those set in Init.
const char* const kVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aLocal;
layout(location = 4) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec2 vLocal;
out vec4 vShape;
void main() {
    vUv = aUv;
    vColor = aColor;
    vLocal = aLocal;
    vShape = aShape;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vShape.w picks the shading: 2 thresholds the red channel at vShape.x, 1 cuts a rounded box with
// half size xy and radius z, 3 fades an ellipse from full at 0.3 of its radius to nothing at the
// edge, and other values draw the plain texture. Adding 0.5 before the cast guards against
// interpolation landing just under a whole number.
const char* const kFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec4 vColor;
in vec2 vLocal;
in vec4 vShape;
uniform sampler2D uTexture;
out vec4 fragColor;

float RoundedBox(vec2 p, vec2 halfSize, float radius) {
    vec2 q = abs(p) - halfSize + vec2(radius);
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}

void main() {
    int shade = int(vShape.w + 0.5);
    vec4 c = vColor;
    if (shade == 2) {
        float d = texture(uTexture, vUv).r;
        float w = max(fwidth(d) * 0.7, 0.004);
        c.a *= smoothstep(vShape.x - w, vShape.x + w, d);
    } else {
        c *= texture(uTexture, vUv);
        if (shade == 1) {
            float d = RoundedBox(vLocal, vShape.xy, vShape.z);
            float aa = max(fwidth(d), 0.001);
            c.a *= clamp(0.5 - d / aa, 0.0, 1.0);
        } else if (shade == 3) {
            float r = length(vLocal / max(vShape.xy, vec2(0.001)));
            c.a *= 1.0 - smoothstep(0.3, 1.0, r);
        }
    }
    fragColor = c;
}
)";

} // namespace

Renderer2D::~Renderer2D() {
    Release();
}

void Renderer2D::Release() {
    program_.Release();
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (white_) glDeleteTextures(1, &white_);
    // Zeroed names make a second call harmless, such as the destructor's after an explicit
    // Release.
    vbo_ = vao_ = white_ = 0;
}

bool Renderer2D::Init(const GlProfile& profile, std::string& error) {
    if (!program_.Build("2D", kVertex, kFragment, profile, error)) return false;
    screenLoc_ = program_.Uniform("uScreen");
    textureLoc_ = program_.Uniform("uTexture");

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    // With vbo_ bound, the pointer argument is a byte offset, and the vertex array remembers the
    // buffer. Draw can therefore refill vbo_ without setting the attributes again.
    auto attrib = [](GLuint index, GLint size, std::size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(sizeof(Vertex2D)),
                              reinterpret_cast<const void*>(offset));
    };
    attrib(0, 2, offsetof(Vertex2D, position));
    attrib(1, 2, offsetof(Vertex2D, uv));
    attrib(2, 4, offsetof(Vertex2D, color));
    attrib(3, 2, offsetof(Vertex2D, local));
    attrib(4, 4, offsetof(Vertex2D, shape));
    glBindVertexArray(0);

    // Commands without a texture sample this pixel, so multiplying by it leaves their colour
    // unchanged.
    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects mipmaps, and without them this one-level texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

void Renderer2D::Draw(const Batch2D& batch, const glm::ivec2& framebufferSize) {
    // Reset before the early return, so an empty batch reports no draw calls.
    drawCalls_ = 0;
    const auto& vertices = batch.Vertices();
    if (vertices.empty()) return;
    glViewport(0, 0, framebufferSize.x, framebufferSize.y);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 0.5
    // = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    program_.Use();
    glUniform2f(screenLoc_, static_cast<float>(framebufferSize.x), static_cast<float>(framebufferSize.y));
    glUniform1i(textureLoc_, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex2D)),
                 vertices.data(), GL_STREAM_DRAW);
    bool scissor = false;
    for (const DrawCommand2D& c : batch.Commands()) {
        if (c.vertexCount == 0) continue;
        if (c.clipped) {
            // Rounds outwards so partly covered pixels are kept: 10.4 to 20.2 becomes 10 to 21, a
            // width of 11. Empty rectangles are skipped, as glScissor rejects negative sizes.
            const glm::ivec2 lo = glm::ivec2(glm::floor(c.clipMin));
            const glm::ivec2 hi = glm::ivec2(glm::ceil(c.clipMax));
            if (hi.x <= lo.x || hi.y <= lo.y) continue;
            if (!scissor) glEnable(GL_SCISSOR_TEST);
            scissor = true;
            glScissor(lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
        } else if (scissor) {
            glDisable(GL_SCISSOR_TEST);
            scissor = false;
        }
        glBindTexture(GL_TEXTURE_2D, c.texture ? c.texture : white_);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(c.firstVertex), static_cast<GLsizei>(c.vertexCount));
        ++drawCalls_;
    }
    // A scissor left on would also limit later clears and passes.
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    // Depth writes must be back on, or a later depth clear would have no effect. Blending, depth
    // test and culling stay as set above, so other passes must choose their own.
    glDepthMask(GL_TRUE);
}

} // namespace platform
