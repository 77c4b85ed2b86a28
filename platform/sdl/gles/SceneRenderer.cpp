#include "platform/sdl/gles/SceneRenderer.h"

#include "platform/sdl/gles/MeshData.h"

#include <cstddef>

namespace platform {

using engine::vec3;

namespace {

// Light from above, a little left and behind the usual camera, so fronts facing the player are
// lit and tops are brightest.
const vec3 kToLight = glm::normalize(vec3(-0.35f, 0.88f, -0.45f));

const char* const kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iParams;
uniform mat4 uViewProjection;
uniform vec2 uScreen;
uniform int uOutline;
uniform int uTwoSided;
uniform vec3 uLightDirection;
uniform vec3 uEye;
out vec4 vColor;
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    // Normals through the inverse transpose of a rotation-and-scale matrix: the model matrix
    // itself, with each axis divided once more by its squared length.
    vec3 axisSquared = vec3(dot(iModel0.xyz, iModel0.xyz), dot(iModel1.xyz, iModel1.xyz),
                            dot(iModel2.xyz, iModel2.xyz));
    vec3 n = normalize(mat3(model) * (aNormal / max(axisSquared, vec3(1e-8))));
    vec4 clip = uViewProjection * world;
    if (uOutline == 1) {
        vec2 away = (uViewProjection * vec4(n, 0.0)).xy;
        float len = length(away);
        if (len > 1e-5) clip.xy += away / len * iParams.y * 2.0 / uScreen * clip.w;
        vColor = iColor;
    } else if (iParams.x > 0.5) {
        vColor = iColor;
    } else {
        // Lit per vertex: the primitives are flat-faced or finely divided, and a software
        // rasteriser pays for every instruction of a fragment shader all over the screen.
        vec3 view = normalize(uEye - world.xyz);
        if (uTwoSided == 1 && dot(n, view) < 0.0) n = -n;  // the far side of a plane or quad
        float diffuse = max(dot(n, uLightDirection), 0.0);
        vec3 sky = vec3(0.55, 0.58, 0.66);
        vec3 ground = vec3(0.33, 0.31, 0.30);
        vec3 ambient = mix(ground, sky, n.y * 0.5 + 0.5);
        // Powers by multiplication: pow() costs an exp2 and a log2.
        float edge = 1.0 - max(dot(n, view), 0.0);
        float rim = edge * edge * edge * 0.12;
        float s1 = max(dot(reflect(-uLightDirection, n), view), 0.0);
        float s2 = s1 * s1;
        float s8 = s2 * s2 * s2 * s2;
        float shine = s8 * s8 * s8 * 0.12;
        vColor = vec4(iColor.rgb * (ambient + diffuse * vec3(0.5, 0.48, 0.44)) + vec3(rim + shine), iColor.a);
    }
    gl_Position = clip;
}
)";

const char* const kMeshFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

const char* const kShadowVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iCentreAndU;
layout(location = 2) in vec4 iVAndLook;
uniform mat4 uViewProjection;
out vec2 vCorner;
out vec2 vLook;
void main() {
    vec2 p = iCentreAndU.xy + iCentreAndU.zw * aCorner.x + iVAndLook.xy * aCorner.y;
    vCorner = aCorner;
    vLook = iVAndLook.zw;
    gl_Position = uViewProjection * vec4(p.x, 0.012, p.y, 1.0);
}
)";

const char* const kShadowFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec2 vLook;
out vec4 fragColor;
void main() {
    // Soft prints from a few multiplications (no pow, no square root, no discard: a software
    // rasteriser pays for each over every covered pixel): a disc for round things, a square
    // with soft edges for boxes.
    vec2 c = vCorner * vCorner;
    float disc = max(1.0 - c.x - c.y, 0.0);
    vec2 edge = max(vec2(1.0) - c * c, vec2(0.0));
    float square = edge.x * edge.y;
    float shape = mix(square, disc, vLook.y);
    fragColor = vec4(0.05, 0.06, 0.1, vLook.x * min(shape * 1.6, 1.0));
}
)";

const char* const kParticleVertex = R"(#version 300 es
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPositionAndSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vec3 p = iPositionAndSize.xyz + (uRight * aCorner.x + uUp * aCorner.y) * 0.5 * iPositionAndSize.w;
    vCorner = aCorner;
    vColor = iColor;
    gl_Position = uViewProjection * vec4(p, 1.0);
}
)";

const char* const kParticleFragment = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    float alpha = vColor.a * (1.0 - smoothstep(0.55, 1.0, r));
    fragColor = vec4(vColor.rgb, alpha);
}
)";

const char* const kLineVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

const char* const kLineFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

void InstanceAttribute(GLuint index, GLint size, GLsizei stride, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
    glVertexAttribDivisor(index, 1);
}

template <class T> void Upload(GLuint buffer, const std::vector<T>& data) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data(),
                 GL_STREAM_DRAW);
}

} // namespace

SceneRenderer::~SceneRenderer() {
    Release();
}

void SceneRenderer::Release() {
    meshProgram_.Release();
    shadowProgram_.Release();
    particleProgram_.Release();
    lineProgram_.Release();
    for (GpuMesh& m : meshes_) {
        if (m.vao) glDeleteVertexArrays(1, &m.vao);
        const GLuint buffers[3] = {m.vertices, m.indices, m.instances};
        for (GLuint b : buffers)
            if (b) glDeleteBuffers(1, &b);
        m = GpuMesh{};
    }
    for (GLuint* vao : {&shadowVao_, &particleVao_, &lineVao_})
        if (*vao) {
            glDeleteVertexArrays(1, vao);
            *vao = 0;
        }
    for (GLuint* b : {&quadCorners_, &shadowInstances_, &particleInstances_, &lineVertices_})
        if (*b) {
            glDeleteBuffers(1, b);
            *b = 0;
        }
}

bool SceneRenderer::Init(const GlProfile& profile, std::string& error) {
    if (!meshProgram_.Build("mesh", kMeshVertex, kMeshFragment, profile, error) ||
        !shadowProgram_.Build("shadow", kShadowVertex, kShadowFragment, profile, error) ||
        !particleProgram_.Build("particle", kParticleVertex, kParticleFragment, profile, error) ||
        !lineProgram_.Build("line", kLineVertex, kLineFragment, profile, error))
        return false;
    meshU_.viewProjection = meshProgram_.Uniform("uViewProjection");
    meshU_.lightDirection = meshProgram_.Uniform("uLightDirection");
    meshU_.eye = meshProgram_.Uniform("uEye");
    meshU_.outline = meshProgram_.Uniform("uOutline");
    meshU_.screen = meshProgram_.Uniform("uScreen");
    meshU_.twoSided = meshProgram_.Uniform("uTwoSided");
    shadowViewProjection_ = shadowProgram_.Uniform("uViewProjection");
    particleViewProjection_ = particleProgram_.Uniform("uViewProjection");
    particleRight_ = particleProgram_.Uniform("uRight");
    particleUp_ = particleProgram_.Uniform("uUp");
    lineViewProjection_ = lineProgram_.Uniform("uViewProjection");

    for (std::size_t kind = 0; kind < kMeshKindCount; ++kind) {
        const MeshData data = BuildPrimitive(static_cast<engine::MeshKind>(kind));
        GpuMesh& m = meshes_[kind];
        m.indexCount = static_cast<GLsizei>(data.indices.size());
        m.twoSided = data.twoSided;
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        const auto vstride = static_cast<GLsizei>(sizeof(MeshVertex));
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, vstride,
                              reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, vstride,
                              reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
        glGenBuffers(1, &m.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &m.instances);
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        const auto istride = static_cast<GLsizei>(sizeof(MeshInstance));
        for (GLuint col = 0; col < 4; ++col)
            InstanceAttribute(2 + col, 4, istride,
                              offsetof(MeshInstance, model) + col * sizeof(engine::vec4));
        InstanceAttribute(6, 4, istride, offsetof(MeshInstance, color));
        InstanceAttribute(7, 4, istride, offsetof(MeshInstance, params));
        glBindVertexArray(0);
    }

    const float corners[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenBuffers(1, &quadCorners_);
    glBindBuffer(GL_ARRAY_BUFFER, quadCorners_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);

    auto cornerVao = [this](GLuint& vao, GLuint& instances, GLsizei stride, std::size_t second) {
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, quadCorners_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glGenBuffers(1, &instances);
        glBindBuffer(GL_ARRAY_BUFFER, instances);
        InstanceAttribute(1, 4, stride, 0);
        InstanceAttribute(2, 4, stride, second);
        glBindVertexArray(0);
    };
    cornerVao(shadowVao_, shadowInstances_, sizeof(ShadowInstance), offsetof(ShadowInstance, axisVAndLook));
    cornerVao(particleVao_, particleInstances_, sizeof(ParticleSprite), offsetof(ParticleSprite, color));

    glGenVertexArrays(1, &lineVao_);
    glBindVertexArray(lineVao_);
    glGenBuffers(1, &lineVertices_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVertices_);
    const auto lstride = static_cast<GLsizei>(sizeof(LineVertex));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, lstride,
                          reinterpret_cast<const void*>(offsetof(LineVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, lstride,
                          reinterpret_cast<const void*>(offsetof(LineVertex, color)));
    glBindVertexArray(0);
    return true;
}

void SceneRenderer::UseCulling(std::size_t kind) {
    const bool twoSided = meshes_[kind].twoSided;
    if (twoSided)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    glUniform1i(meshU_.twoSided, twoSided ? 1 : 0);
}

void SceneRenderer::DrawInstances(std::size_t kind, const std::vector<MeshInstance>& instances) {
    if (instances.empty()) return;
    const GpuMesh& m = meshes_[kind];
    glBindVertexArray(m.vao);
    Upload(m.instances, instances);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(instances.size()));
    ++stats_.drawCalls;
    stats_.instances += instances.size();
}

void SceneRenderer::Draw(const DrawList& list, const std::vector<ParticleSprite>& particles,
                         const glm::ivec2& framebufferSize) {
    stats_ = {};
    const ViewSetup& view = list.view;
    glViewport(0, 0, framebufferSize.x, framebufferSize.y);
    glClearColor(view.background.x, view.background.y, view.background.z, 1.0f);
    glClearDepthf(1.0f);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // The camera's view matrix mirrors the engine's left-handed world into GL's right-handed eye
    // space, which turns outward counter-clockwise triangles clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);

    meshProgram_.Use();
    glUniformMatrix4fv(meshU_.viewProjection, 1, GL_FALSE, &view.viewProjection[0][0]);
    glUniform3fv(meshU_.lightDirection, 1, &kToLight[0]);
    glUniform3fv(meshU_.eye, 1, &view.eye[0]);
    glUniform2f(meshU_.screen, static_cast<float>(framebufferSize.x), static_cast<float>(framebufferSize.y));
    glUniform1i(meshU_.outline, 0);
    for (std::size_t kind = 0; kind < kMeshKindCount; ++kind) {
        UseCulling(kind);
        DrawInstances(kind, list.opaque[kind]);
    }

    // Outlines: the back faces pushed out along their normals by a few pixels, flat coloured; the
    // object itself hides all of it but the rim.
    glUniform1i(meshU_.outline, 1);
    glUniform1i(meshU_.twoSided, 0);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    for (std::size_t kind = 0; kind < kMeshKindCount; ++kind)
        DrawInstances(kind, list.outlines[kind]);
    glCullFace(GL_BACK);
    glUniform1i(meshU_.outline, 0);

    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    if (!list.shadows.empty()) {
        shadowProgram_.Use();
        glUniformMatrix4fv(shadowViewProjection_, 1, GL_FALSE, &view.viewProjection[0][0]);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
        glBindVertexArray(shadowVao_);
        Upload(shadowInstances_, list.shadows);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(list.shadows.size()));
        glDisable(GL_POLYGON_OFFSET_FILL);
        ++stats_.drawCalls;
        stats_.shadows = list.shadows.size();
    }

    meshProgram_.Use();
    for (std::size_t kind = 0; kind < kMeshKindCount; ++kind) {
        UseCulling(kind);
        DrawInstances(kind, list.transparent[kind]);
    }
    glDisable(GL_CULL_FACE);

    if (!list.lines.empty()) {
        lineProgram_.Use();
        glUniformMatrix4fv(lineViewProjection_, 1, GL_FALSE, &view.viewProjection[0][0]);
        glBindVertexArray(lineVao_);
        Upload(lineVertices_, list.lines);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(list.lines.size()));
        ++stats_.drawCalls;
    }

    if (!particles.empty()) {
        particleProgram_.Use();
        glUniformMatrix4fv(particleViewProjection_, 1, GL_FALSE, &view.viewProjection[0][0]);
        // The camera's right and up axes in the world are the first two rows of the view matrix.
        const vec3 right(view.view[0][0], view.view[1][0], view.view[2][0]);
        const vec3 up(view.view[0][1], view.view[1][1], view.view[2][1]);
        glUniform3fv(particleRight_, 1, &right[0]);
        glUniform3fv(particleUp_, 1, &up[0]);
        glBindVertexArray(particleVao_);
        Upload(particleInstances_, particles);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(particles.size()));
        ++stats_.drawCalls;
        stats_.particles = particles.size();
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
}

} // namespace platform
