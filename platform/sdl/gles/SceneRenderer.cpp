/*
 * Draws one collected frame through OpenGL ES shaders: a shadow map when it is due, then opaque
 * instances, outlines, see-through instances, lines and particles, in that order. Init builds the
 * shader variants and uploads the primitives once, while model meshes are uploaded on first use
 * and dropped once their model is gone. Draw resolves the GPU meshes first, because the shadow
 * pass and the view share them along with their instance buffers. The passes hand GL state on to
 * each other (current program, face culling, blending, depth writes), so moving one means checking
 * what it inherits and what it leaves behind.
 */
#include "platform/sdl/gles/SceneRenderer.h"

#include "engine/render/Model.h"
#include "platform/sdl/gles/MeshData.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace platform {

using engine::vec3;

namespace {

// Shared by the lit pass and the shadow pass: a model's limbs turned about their joints.
#define FACTORY_POSE_GLSL \
    "vec3 TurnAboutX(vec3 p, float angle, vec2 pivot) {\n" \
    "    float c = cos(angle);\n" \
    "    float s = sin(angle);\n" \
    "    vec2 d = p.yz - pivot;\n" \
    "    return vec3(p.x, pivot + vec2(d.x * c - d.y * s, d.x * s + d.y * c));\n" \
    "}\n" \
    "// Joint 1 and 2: left and right arm, 3 and 4: left and right leg. Negative turns swing\n" \
    "// forward (+Z). Arms swing against the legs, and rise forward to carry.\n" \
    "float JointAngle(float joint, vec4 pose) {\n" \
    "    if (joint < 0.5) return 0.0;\n" \
    "    float left = (joint < 1.5 || (joint > 2.5 && joint < 3.5)) ? 1.0 : -1.0;\n" \
    "    if (joint < 2.5) return -left * pose.x * 0.8 - pose.y;\n" \
    "    return left * pose.x - pose.z;\n" \
    "}\n"

// The input locations must match the attribute numbers set in UploadMesh. An outline width is in
// pixels: width * 2 / screen gives clip units, so 3 pixels on a 1200 wide target are 0.005, and
// the factor clip.w cancels the later perspective divide, keeping the rim equally wide at any
// distance. As an example of the sun's share, a soft part of luma 0.6 and a sun part of 0.2 give
// 0.2 / 0.8 = 0.25, so full shadow keeps 0.75 of 0.8, which is the soft 0.6 again. Unlit and
// outline vertices leave the share at 0 and so ignore shadow.
const char* const kMeshVertex = "#version 300 es\n"
"layout(location = 0) in vec3 aPosition;\n"
"layout(location = 1) in vec3 aNormal;\n"
"layout(location = 2) in vec4 iModel0;\n"
"layout(location = 3) in vec4 iModel1;\n"
"layout(location = 4) in vec4 iModel2;\n"
"layout(location = 5) in vec4 iModel3;\n"
"layout(location = 6) in vec4 iColor;\n"
"layout(location = 7) in vec4 iParams;\n"
"layout(location = 8) in vec4 iSlot1;\n"
"layout(location = 9) in vec4 iSlot2;\n"
"layout(location = 10) in vec4 iSlot3;\n"
"layout(location = 11) in vec4 iPose;\n"
"layout(location = 12) in vec4 iStripe;\n"
"layout(location = 13) in vec4 aExtra;\n"
FACTORY_POSE_GLSL
R"(uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;

uniform vec2 uScreen;
uniform int uOutline;
uniform int uTwoSided;
uniform vec3 uLightDirection;
uniform vec3 uEye;
// The lit colour, and (in vShadow.w) the share of it that is the sun's: in shadow the colour
// keeps 1 - that share. (Both light terms scale with the surface colour, so one number does; two
// fewer values to interpolate per pixel.)
out vec4 vColor;
out vec4 vShadow;
out float vStripe;
out float vStripeOn;
// How far above a "fill" material's line the point lies, in the model's own height (negative:
// below it, and for everything not filled).
out float vFillAbove;
void main() {
    float angle = JointAngle(aExtra.y, iPose);
    vec3 local = aPosition;
    vec3 localNormal = aNormal;
    if (angle != 0.0) {
        local = TurnAboutX(aPosition, angle, aExtra.zw);
        localNormal = TurnAboutX(aNormal, angle, vec2(0.0));
    }
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(local, 1.0);
    // Normals through the inverse transpose of a rotation-and-scale matrix: the model matrix
    // itself, with each axis divided once more by its squared length.
    vec3 axisSquared = vec3(dot(iModel0.xyz, iModel0.xyz), dot(iModel1.xyz, iModel1.xyz),
                            dot(iModel2.xyz, iModel2.xyz));
    vec3 n = normalize(mat3(model) * (localNormal / max(axisSquared, vec3(1e-8))));
    vec4 clip = uViewProjection * world;
    float slot = aExtra.x;
    vec4 albedo = slot < 0.5 ? iColor : (slot < 1.5 ? iSlot1 : (slot < 2.5 ? iSlot2 : iSlot3));
    // A small depth bias against self-shadowing; past the light's far side nothing is shadowed.
    vShadow = vec4((uLightViewProjection * world).xyz * 0.5 + 0.5, 0.0);
    vShadow.z = min(vShadow.z - 0.002, 1.0);
    vStripe = dot(local, iStripe.xyz) + iStripe.w;
    vStripeOn = (slot < 0.5 && dot(iStripe.xyz, iStripe.xyz) > 0.0) ? 1.0 : 0.0;
    vFillAbove = iParams.w > 0.5 ? local.y - iParams.z : -1.0;
    if (uOutline == 1) {
        vec2 away = (uViewProjection * vec4(n, 0.0)).xy;
        float len = length(away);
        if (len > 1e-5) clip.xy += away / len * iParams.y * 2.0 / uScreen * clip.w;
        vColor = iColor;
        vStripeOn = 0.0;
        vFillAbove = -1.0;
    } else if (iParams.x > 0.5) {
        vColor = albedo;
    } else {
        // Lit per vertex (only the sun's shadow is looked up per pixel): a software rasteriser
        // pays for every instruction of a fragment shader all over the screen.
        vec3 view = normalize(uEye - world.xyz);
        if (uTwoSided == 1 && dot(n, view) < 0.0) n = -n;  // the far side of a plane or quad
        float diffuse = max(dot(n, uLightDirection), 0.0);
        // Hemisphere ambient: a cool sky above, a warm floor bounce below.
        vec3 sky = vec3(0.56, 0.60, 0.70);
        vec3 ground = vec3(0.36, 0.33, 0.30);
        vec3 ambient = mix(ground, sky, n.y * 0.5 + 0.5);
        // Powers by multiplication: pow() costs an exp2 and a log2.
        float edge = 1.0 - max(dot(n, view), 0.0);
        float rim = edge * edge * edge * 0.12;
        float s1 = max(dot(reflect(-uLightDirection, n), view), 0.0);
        float s2 = s1 * s1;
        float s8 = s2 * s2 * s2 * s2;
        float shine = s8 * s8 * s8 * 0.12;
        vec3 soft = albedo.rgb * ambient + vec3(rim);
        vec3 sun = albedo.rgb * diffuse * vec3(0.52, 0.50, 0.45) + vec3(shine);
        vColor = vec4(soft + sun, albedo.a);
        const vec3 luma = vec3(0.3, 0.59, 0.11);
        vShadow.w = dot(sun, luma) / max(dot(soft + sun, luma), 1e-4);
    }
    gl_Position = clip;
}
)";

// The lit pass's pixels, built in variants (a software rasteriser pays for every instruction
// of a fragment shader all over the screen, so what a batch does not need is left out rather
// than branched around): SHADOW_TAPS looks the sun's shadow up, BANDS draws a belt's moving
// bands, FILL a fill material's line (one step and one mix per pixel, yet on a software
// rasteriser a tenth of the frame if every pixel paid for it).
const char* const kMeshFragment = R"(
precision mediump float;
#if SHADOW_TAPS > 0
precision mediump sampler2DShadow;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
in highp vec4 vShadow;
#endif
in vec4 vColor;
#if BANDS
in float vStripe;
in float vStripeOn;
#endif
#if FILL
in float vFillAbove;
#endif
out vec4 fragColor;
void main() {
#if SHADOW_TAPS == 1
    // One filtered tap compares 2 x 2 texels.
    float lit = texture(uShadowMap, vShadow.xyz);
#elif SHADOW_TAPS > 1
    highp float t = uShadowTexel;
    float lit = 0.25 * (texture(uShadowMap, vShadow.xyz + vec3(-t, -t, 0.0)) +
                        texture(uShadowMap, vShadow.xyz + vec3(t, -t, 0.0)) +
                        texture(uShadowMap, vShadow.xyz + vec3(-t, t, 0.0)) +
                        texture(uShadowMap, vShadow.xyz + vec3(t, t, 0.0)));
#endif
#if SHADOW_TAPS > 0
    vec3 color = vColor.rgb * (1.0 - vShadow.w * (1.0 - lit));
#else
    vec3 color = vColor.rgb;
#endif
#if BANDS
    float band = step(0.5, fract(vStripe));
    color *= 1.0 + vStripeOn * (band * 0.45 - 0.15);
#endif
    // Above a fill line the thing is a pale ghost of its colour: most of the way to white, yet
    // opaque, so that it is drawn in the same order and casts the same shadow as before. (Per
    // pixel, so that the line runs straight across the faces whatever their triangles.)
#if FILL
    color = mix(color, vec3(1.0), 0.6 * step(0.0, vFillAbove));
#endif
    fragColor = vec4(color, vColor.a);
}
)";

// Puts the version line and the three switches in front of the shared source. GLSL wants #version
// before everything else, which is why kMeshFragment carries none itself. With taps 0, bands true
// and fill false, the text starts with SHADOW_TAPS 0, BANDS 1 and FILL 0, so the shadow sampler is
// not even declared.
std::string MeshFragment(int taps, bool bands, bool fill) {
    return "#version 300 es\n#define SHADOW_TAPS " + std::to_string(taps) + "\n#define BANDS " +
           (bands ? "1" : "0") + "\n#define FILL " + (fill ? "1" : "0") + "\n" + kMeshFragment;
}

// Whether any of the instances has a fill material's line.
bool AnyFilled(const std::vector<MeshInstance>& instances) {
    // One filled instance is enough to put its whole list on the fill variant. The others in the
    // list still look as usual, because the vertex shader gives them a vFillAbove of -1 and the
    // step in the fragment shader then yields 0. An empty list counts as not filled.
    return std::any_of(instances.begin(), instances.end(),
                       [](const MeshInstance& m) { return m.params.w > 0.5f; });
}

// Reads the same attribute locations as kMeshVertex, so the shadow pass can draw from the same
// vertex arrays, and turns the limbs the same way, so a shadow matches its model's pose. The
// growth is in world units and is divided by each axis' length: with a growth of 0.02 and an axis
// scaled by 2, a vertex moves 0.01 locally, which the matrix turns back into 0.02. A coordinate of
// exactly 0 has sign 0 and stays where it is.
const char* const kDepthVertex = "#version 300 es\n"
"layout(location = 0) in vec3 aPosition;\n"
"layout(location = 2) in vec4 iModel0;\n"
"layout(location = 3) in vec4 iModel1;\n"
"layout(location = 4) in vec4 iModel2;\n"
"layout(location = 5) in vec4 iModel3;\n"
"layout(location = 11) in vec4 iPose;\n"
"layout(location = 13) in vec4 aExtra;\n"
FACTORY_POSE_GLSL
R"(uniform mat4 uLightViewProjection;
// Half a texel of the map, in metres. Every caster is drawn that much larger on each side (each
// vertex pushed away from the thing's origin along its own axes), so that a thing thinner than a
// texel (a sign's post) still covers the texels along it: its shadow stays joined to its foot
// instead of breaking up and leaving what it holds floating. (Pushing along the normals would
// not do: a flat face only moves, it does not widen.)
uniform float uCasterGrowth;
void main() {
    float angle = JointAngle(aExtra.y, iPose);
    vec3 local = angle != 0.0 ? TurnAboutX(aPosition, angle, aExtra.zw) : aPosition;
    vec3 axisLength = sqrt(vec3(dot(iModel0.xyz, iModel0.xyz), dot(iModel1.xyz, iModel1.xyz),
                                dot(iModel2.xyz, iModel2.xyz)));
    local += sign(local) * uCasterGrowth / max(axisLength, vec3(1e-6));
    gl_Position = uLightViewProjection * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(local, 1.0));
}
)";

// Empty on purpose: the shadow framebuffer has no colour attachment, and the rasteriser writes the
// depth by itself.
const char* const kDepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// Spreads a square around each particle's centre along the camera's axes, so it faces the viewer
// without a matrix of its own. Corners run from -1 to 1 and are halved, which makes
// iPositionAndSize.w the full width: with size 2, the corner (1, 1) lies 1 to the right and 1 up.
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

// Cuts a soft disc out of the square. Alpha is full up to radius 0.55, half at 0.775 and zero from
// 1.0 on, so the square's corners, at radius 1.41, stay invisible as long as blending is on.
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

// Takes positions already in world space: the collector has widened each line into triangles
// turned to the eye, so there is no model matrix here.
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

// Passes the colour on with its alpha, which takes effect through the blending that Draw has on
// when it reaches the lines.
const char* const kLineFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Describes one float attribute that advances once per instance instead of once per vertex. The
// vertex array and the buffer it reads from must both be bound beforehand, since GL records the
// current GL_ARRAY_BUFFER in the attribute at this call. The offset counts bytes into that buffer,
// though GL takes it as a pointer.
void InstanceAttribute(GLuint index, GLint size, GLsizei stride, std::size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
    glVertexAttribDivisor(index, 1);
}

// Replaces the buffer's whole contents, resizing it to fit. The buffer keeps its name, so
// attributes that point at it stay valid, and draws issued earlier still see the old data. That is
// what lets one instance buffer serve several lists within a frame.
template <class T> void Upload(GLuint buffer, const std::vector<T>& data) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(T)), data.data(),
                 GL_STREAM_DRAW);
}

} // namespace

// Deleting GL objects needs their context to be current, so the renderer has to go before the
// context does.
SceneRenderer::~SceneRenderer() {
    Release();
}

// Zero names are skipped and the mesh is reset afterwards, so releasing it twice, or releasing one
// that was not uploaded, deletes nothing. The reset also clears indexCount and twoSided.
void SceneRenderer::ReleaseMesh(GpuMesh& m) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    const GLuint buffers[3] = {m.vertices, m.indices, m.instances};
    for (GLuint b : buffers)
        if (b) glDeleteBuffers(1, &b);
    m = GpuMesh{};
}

// Each name deleted here is also zeroed, so the destructor finds none of them left after an
// explicit call. It copes with an Init that stopped halfway too, as names that were not generated
// are still 0.
void SceneRenderer::Release() {
    for (MeshPass& pass : meshPasses_)
        pass.program.Release();
    depthProgram_.Release();
    particleProgram_.Release();
    lineProgram_.Release();
    for (GpuMesh& m : meshes_)
        ReleaseMesh(m);
    for (auto& [key, model] : models_)
        ReleaseMesh(model.mesh);
    models_.clear();
    for (GLuint* vao : {&particleVao_, &lineVao_})
        if (*vao) {
            glDeleteVertexArrays(1, vao);
            *vao = 0;
        }
    for (GLuint* b : {&quadCorners_, &particleInstances_, &lineVertices_})
        if (*b) {
            glDeleteBuffers(1, b);
            *b = 0;
        }
    if (shadowFramebuffer_) glDeleteFramebuffers(1, &shadowFramebuffer_);
    if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
    shadowFramebuffer_ = 0;
    shadowTexture_ = 0;
    shadowsReady_ = false;
}

// Records everything a draw needs in one vertex array: the mesh's own vertices and indices, which
// do not change, and the layout of an instance buffer that is still empty and gets filled by
// DrawInstances. Indices are 16 bit, so a mesh can address at most 65536 vertices. The mesh passed
// in should hold no GL objects, because its names are overwritten.
void SceneRenderer::UploadMesh(GpuMesh& m, const void* vertices, std::size_t vertexBytes, GLsizei stride,
                               bool hasExtra, const std::vector<std::uint16_t>& indices) {
    m.indexCount = static_cast<GLsizei>(indices.size());
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), vertices, GL_STATIC_DRAW);
    // Position and normal lead both vertex layouts; a model's vertices add slot and joint.
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(sizeof(engine::vec3)));
    if (hasExtra) {
        glEnableVertexAttribArray(13);
        glVertexAttribPointer(13, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(engine::ModelVertex, extra)));
    } else {
        // A primitive has no slot or joint data, so attribute 13 reads a constant. Zeros mean slot
        // 0, the instance's main colour, and joint 0, which does not turn. GL's own default has a
        // 1 in the last component. The constant belongs to the context and not to the vertex
        // array, so other code that changes attribute 13 would alter every primitive.
        glDisableVertexAttribArray(13);
        glVertexAttrib4f(13, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    glGenBuffers(1, &m.indices);
    // The vertex array remembers the index buffer bound while it is bound itself. It must
    // therefore stay bound until the end of this method, and unbinding the index buffer before it
    // would leave the draws without indices.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.instances);
    glBindBuffer(GL_ARRAY_BUFFER, m.instances);
    const auto istride = static_cast<GLsizei>(sizeof(MeshInstance));
    // A matrix takes four attribute locations, one per column. Column 2, for example, goes to
    // location 4 and starts two vec4, or 32 bytes, into the matrix. The shaders put the columns
    // together again as iModel0 to iModel3.
    for (GLuint col = 0; col < 4; ++col)
        InstanceAttribute(2 + col, 4, istride, offsetof(MeshInstance, model) + col * sizeof(engine::vec4));
    InstanceAttribute(6, 4, istride, offsetof(MeshInstance, color));
    InstanceAttribute(7, 4, istride, offsetof(MeshInstance, params));
    for (GLuint i = 0; i < 3; ++i)
        InstanceAttribute(8 + i, 4, istride, offsetof(MeshInstance, slots) + i * sizeof(engine::vec4));
    InstanceAttribute(11, 4, istride, offsetof(MeshInstance, pose));
    InstanceAttribute(12, 4, istride, offsetof(MeshInstance, stripe));
    glBindVertexArray(0);
}

// Returns false as soon as a shader fails to build, with the programs before it already made;
// Release cleans those up. It needs a current GL context.
bool SceneRenderer::Init(const GlProfile& profile, std::string& error) {
    const int taps = kShadowTaps;
    const char* const names[kFilled] = {"mesh", "banded mesh", "unshadowed mesh", "unshadowed banded mesh"};
    for (int i = 0; i < kMeshPassCount; ++i) {
        MeshPass& pass = meshPasses_[static_cast<std::size_t>(i)];
        // A pass index is one of the variants below kFilled, plus kFilled when the fill line is
        // compiled in. Draw picks its pass with the same sum, and the names above follow the
        // variants' order, so a new variant has to fit all three.
        const int variant = i % kFilled;
        const bool fill = i >= kFilled;
        const std::string name = std::string(fill ? "filled " : "") + names[variant];
        if (!pass.program.Build(name.c_str(), kMeshVertex,
                                MeshFragment(variant == kPlain || variant == kPlainBanded ? 0 : taps,
                                             variant == kBanded || variant == kPlainBanded, fill),
                                profile, error))
            return false;
        // Locations are looked up per program, since the same uniform may sit elsewhere in each
        // variant. The unshadowed ones declare neither uShadowMap nor uShadowTexel.
        const ShaderProgram& p = pass.program;
        pass.u.viewProjection = p.Uniform("uViewProjection");
        pass.u.lightViewProjection = p.Uniform("uLightViewProjection");
        pass.u.lightDirection = p.Uniform("uLightDirection");
        pass.u.eye = p.Uniform("uEye");
        pass.u.outline = p.Uniform("uOutline");
        pass.u.screen = p.Uniform("uScreen");
        pass.u.twoSided = p.Uniform("uTwoSided");
        pass.u.shadowTexel = p.Uniform("uShadowTexel");
        pass.u.shadowMap = p.Uniform("uShadowMap");
    }
    if (
        !depthProgram_.Build("shadow depth", kDepthVertex, kDepthFragment, profile, error) ||
        !particleProgram_.Build("particle", kParticleVertex, kParticleFragment, profile, error) ||
        !lineProgram_.Build("line", kLineVertex, kLineFragment, profile, error))
        return false;
    depthLightViewProjection_ = depthProgram_.Uniform("uLightViewProjection");
    depthCasterGrowth_ = depthProgram_.Uniform("uCasterGrowth");
    particleViewProjection_ = particleProgram_.Uniform("uViewProjection");
    particleRight_ = particleProgram_.Uniform("uRight");
    particleUp_ = particleProgram_.Uniform("uUp");
    lineViewProjection_ = lineProgram_.Uniform("uViewProjection");

    // The slot number doubles as the mesh kind, so meshes_ lines up with the per-kind lists of the
    // DrawList. The twoSided flag kept here later decides on culling, on casting shadows and on
    // which uploads can be reused.
    for (std::size_t kind = 0; kind < kMeshKindCount; ++kind) {
        const MeshData data = BuildPrimitive(static_cast<engine::MeshKind>(kind));
        GpuMesh& m = meshes_[kind];
        m.twoSided = data.twoSided;
        UploadMesh(m, data.vertices.data(), data.vertices.size() * sizeof(MeshVertex),
                   static_cast<GLsizei>(sizeof(MeshVertex)), false, data.indices);
    }

    // Two counter-clockwise triangles that make one square from -1 to 1. Draw asks for these 6
    // vertices by number, once per particle.
    const float corners[12] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glGenBuffers(1, &quadCorners_);
    glBindBuffer(GL_ARRAY_BUFFER, quadCorners_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);

    glGenVertexArrays(1, &particleVao_);
    glBindVertexArray(particleVao_);
    // Attribute 0 steps through the shared corners for each vertex, while 1 and 2 step through the
    // sprites for each instance. The first four floats of a ParticleSprite are read as position
    // and size, so they must stay in front.
    glBindBuffer(GL_ARRAY_BUFFER, quadCorners_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &particleInstances_);
    glBindBuffer(GL_ARRAY_BUFFER, particleInstances_);
    InstanceAttribute(1, 4, sizeof(ParticleSprite), 0);
    InstanceAttribute(2, 4, sizeof(ParticleSprite), offsetof(ParticleSprite, color));
    glBindVertexArray(0);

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

    // Reports no error: if the depth target turns out unusable, shadowsReady_ stays false and Init
    // still succeeds.
    InitShadowMap();
    return true;
}

void SceneRenderer::InitShadowMap() {
    // A depth texture compared in the sampler, nearest texel only: a linear filter would make each
    // tap a 2 x 2 percentage-closer comparison, but a software rasteriser fetches and compares the
    // four texels one lane at a time, and over a whole screen of floor that costs more than the
    // rest of the frame's shading (at this map size and the phone's view the edges look alike).
    glGenTextures(1, &shadowTexture_);
    glBindTexture(GL_TEXTURE_2D, shadowTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The shaders read this texture through a sampler2DShadow, whose result is undefined unless
    // comparison is switched on. With GL_LEQUAL a lookup gives 1, lit, when the point is no
    // farther from the light than the stored depth.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The framebuffer in use is remembered and bound again at the end, because the one that
    // belongs to the window is not number 0 on every platform.
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &shadowFramebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
    // There is no colour image to write or read. Saying so keeps the framebuffer complete on
    // drivers that would otherwise look for one.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    // Without a usable depth target the scene is drawn unshadowed rather than not at all.
    shadowsReady_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

// Finds or uploads the GPU copy of a model. The key is the model's address and the entry holds a
// weak reference, so the cache does not keep a model alive. Draw collects the returned pointers
// over several calls, which relies on the map leaving its elements in place when others are added,
// as the standard maps do.
SceneRenderer::GpuMesh* SceneRenderer::MeshOf(const std::shared_ptr<const engine::Model>& model) {
    auto it = models_.find(model.get());
    // A model freed and another loaded at its address is a different model.
    if (it != models_.end() && it->second.source.lock() != model) {
        ReleaseMesh(it->second.mesh);
        models_.erase(it);
        it = models_.end();
    }
    if (it == models_.end()) {
        GpuModel gpu;
        gpu.source = model;
        const engine::ModelMesh& mesh = model->mesh;
        UploadMesh(gpu.mesh, mesh.vertices.data(), mesh.vertices.size() * sizeof(engine::ModelVertex),
                   static_cast<GLsizei>(sizeof(engine::ModelVertex)), true, mesh.indices);
        it = models_.emplace(model.get(), std::move(gpu)).first;
    }
    return &it->second.mesh;
}

// Frees the buffers of models that nobody owns any more. It runs at the start of Draw, before
// pointers into models_ are gathered, as an erase later on could leave one dangling. The models of
// the current list are held by its batches and cannot expire meanwhile.
void SceneRenderer::PruneModels() {
    for (auto it = models_.begin(); it != models_.end();) {
        if (it->second.source.expired()) {
            ReleaseMesh(it->second.mesh);
            it = models_.erase(it);
        } else {
            ++it;
        }
    }
}

// Sets culling and the matching uniform together: without culling the far side of a flat thing
// shows, and the shader must turn its normal towards the eye to light it. The uniform goes to the
// program in use, so a pass has to be chosen first.
void SceneRenderer::UseCulling(bool twoSided) {
    if (twoSided)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    glUniform1i(pass_->u.twoSided, twoSided ? 1 : 0);
}

// Switches to a variant and sets all its uniforms, since each program keeps its own values. Unit 1
// for the shadow map matches the texture unit that Draw binds it to. The 0.75 spreads the four
// taps to three quarters of a texel on each side of the point. UseCulling has to follow for
// two-sided meshes, as the flag starts at 0 here.
void SceneRenderer::UsePass(int which, const DrawList& list, const glm::ivec2& framebufferSize, bool outline) {
    pass_ = &meshPasses_[static_cast<std::size_t>(which)];
    pass_->program.Use();
    const MeshUniforms& u = pass_->u;
    glUniform1i(u.shadowMap, 1);
    glUniform1f(u.shadowTexel, 0.75f / static_cast<float>(kShadowMapSize));
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, &list.view.viewProjection[0][0]);
    glUniformMatrix4fv(u.lightViewProjection, 1, GL_FALSE, &shadowViewProjection_[0][0]);
    glUniform3fv(u.lightDirection, 1, &list.light.toLight[0]);
    glUniform3fv(u.eye, 1, &list.view.eye[0]);
    glUniform2f(u.screen, static_cast<float>(framebufferSize.x), static_cast<float>(framebufferSize.y));
    glUniform1i(u.outline, outline ? 1 : 0);
    glUniform1i(u.twoSided, 0);
}

// Saves a program switch and the uniforms when the variant is already in use. It compares nothing
// but the variant, so it does not notice an outline pass on the same program. That is why Draw
// calls UsePass outright after the outlines: KeepPass(kPlain) would leave uOutline at 1.
void SceneRenderer::KeepPass(int which, const DrawList& list, const glm::ivec2& framebufferSize) {
    if (pass_ != &meshPasses_[static_cast<std::size_t>(which)]) UsePass(which, list, framebufferSize, false);
}

// A mesh has a single instance buffer that holds whichever list was uploaded last. Passing false
// for upload is therefore correct only if that was this very list, with no outline or see-through
// list of the same mesh in between. An empty list returns before any GL call and does not count as
// a draw.
void SceneRenderer::DrawInstances(const GpuMesh& m, const std::vector<MeshInstance>& instances, bool upload) {
    if (instances.empty()) return;
    glBindVertexArray(m.vao);
    if (upload) Upload(m.instances, instances);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(instances.size()));
    ++stats_.drawCalls;
    stats_.instances += instances.size();
}

// Renders the casters' depth as seen from the light. The entries of modelMeshes must run parallel
// to list.models. It leaves each caster's opaque list in its instance buffer, which Draw relies on
// afterwards, and its draws count in the frame's statistics. The viewport stays at the map's size,
// so the caller has to set its own.
void SceneRenderer::DrawShadowMap(const DrawList& list, std::vector<GpuMesh*>& modelMeshes) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
    glViewport(0, 0, kShadowMapSize, kShadowMapSize);
    // A clear obeys the depth mask, so with writes off the map would keep its old contents.
    glDepthMask(GL_TRUE);
    glClearDepthf(1.0f);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // The light's view does not mirror: outward faces are counter-clockwise. Only the far sides
    // are drawn, so lit surfaces do not shadow themselves.
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    depthProgram_.Use();
    glUniformMatrix4fv(depthLightViewProjection_, 1, GL_FALSE, &list.light.viewProjection[0][0]);
    // The light's projection is orthographic: its x scale turns clip units into metres.
    const engine::mat4& lvp = list.light.viewProjection;
    // The length of the matrix's first row is the projection's x scale, since the light's rotation
    // does not change lengths. A box 40 m wide gives 2 / 40 = 0.05; on a map of 1000 texels that
    // would make a texel 2 / (0.05 * 1000) = 0.04 m and the growth 0.02 m. A scale near zero turns
    // the growth off instead of dividing by it.
    const float xScale = std::sqrt(lvp[0][0] * lvp[0][0] + lvp[1][0] * lvp[1][0] + lvp[2][0] * lvp[2][0]);
    const float texel = xScale > 1e-9f ? 2.0f / (xScale * static_cast<float>(kShadowMapSize)) : 0.0f;
    glUniform1f(depthCasterGrowth_, 0.5f * texel);
    for (std::size_t kind = 0; kind < kMeshKindCount; ++kind) {
        // ShadowSource and the upload flag in Draw's opaque loop leave out the same meshes. Were
        // one drawn here but not hashed there, its movement alone would not renew the map.
        if (meshes_[kind].twoSided) continue; // floors and markings
        DrawInstances(meshes_[kind], list.opaque[kind]);
    }
    for (std::size_t i = 0; i < list.models.size(); ++i)
        DrawInstances(*modelMeshes[i], list.models[i].opaque);
    glCullFace(GL_BACK);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
}

// Tells whether the shadow map would come out the same as last time. Colours, fill lines and
// stripes are left out because they do not alter depth, so a thing that merely changes colour
// causes no redraw. Anything new that the depth shader reads has to be added here.
std::uint64_t SceneRenderer::ShadowSource(const DrawList& list) const {
    // FNV-1a over the bytes the shadow pass reads: the light's matrix, then per caster list its
    // length and each instance's matrix and pose (the pose folds the limbs).
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    auto mixList = [&](const std::vector<MeshInstance>& instances) {
        // The length marks where one list ends. Without it, an instance moving from the end of one
        // list to the start of the next would give the same bytes and the same hash.
        const std::size_t n = instances.size();
        mix(&n, sizeof n);
        for (const MeshInstance& m : instances) {
            mix(&m.model, sizeof m.model);
            mix(&m.pose, sizeof m.pose);
        }
    };
    mix(&list.light.viewProjection, sizeof list.light.viewProjection);
    for (std::size_t kind = 0; kind < kMeshKindCount; ++kind)
        if (!meshes_[kind].twoSided) mixList(list.opaque[kind]);
    for (const ModelBatch& batch : list.models) {
        const engine::Model* model = batch.model.get();
        mix(&model, sizeof model);
        mixList(batch.opaque);
    }
    return h;
}

void SceneRenderer::Draw(const DrawList& list, const std::vector<ParticleSprite>& particles,
                         const glm::ivec2& framebufferSize) {
    stats_ = {};
    PruneModels();
    std::vector<GpuMesh*> modelMeshes;
    modelMeshes.reserve(list.models.size());
    for (const ModelBatch& batch : list.models)
        modelMeshes.push_back(MeshOf(batch.model));

    // With an interval of 2, a redraw sets the counter to 0, the next frame counts 1 and keeps the
    // map, and the one after counts 2 and is due again. The counter does not advance while the map
    // is not fresh, since the first condition already decides.
    const bool shadows = shadowsWanted_ && shadowsReady_ && list.shadowCasters > 0;
    // The map is redrawn every other frame: drawing every caster a second time costs as much as
    // the view itself on a software rasteriser, and a shadow one frame behind its thing is not
    // seen. The lit pass reads the map with the light's view it was drawn with.
    bool refresh = shadows && (!shadowMapFresh_ || ++framesSinceShadowMap_ >= kShadowMapInterval);
    if (refresh) {
        // Nothing that casts has moved (a hall at rest, the camera still): the map is kept.
        const std::uint64_t source = ShadowSource(list);
        if (shadowMapFresh_ && source == shadowMapSource_) {
            // The counter starts over here as well, so an unchanged scene is hashed once per
            // interval and not on every frame.
            refresh = false;
            framesSinceShadowMap_ = 0;
        }
        shadowMapSource_ = source;
    }
    if (refresh) {
        DrawShadowMap(list, modelMeshes);
        shadowViewProjection_ = list.light.viewProjection;
        framesSinceShadowMap_ = 0;
    }
    // A frame without shadows marks the map as stale, so the next frame with casters draws it at
    // once instead of using one from before the gap.
    shadowMapFresh_ = shadows;
    stats_.shadows = shadows ? list.shadowCasters : 0;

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

    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadows ? shadowTexture_ : 0);
    glActiveTexture(GL_TEXTURE0);
    // Models first, then the primitives, the floor plane last: what stands on the floor hides
    // it, and hidden pixels fail the depth test before they are shaded (the shadow lookup is the
    // most a pixel costs).
    // Each model batch in the variant it needs: banded ones first, those with a fill line apart.
    const int lit = shadows ? kLit : kPlain;
    // Works for either base because the variants are laid out so that adding kBanded and kFilled
    // reaches the banded and filled form of both the shadowed and the plain pass.
    auto variantOf = [&](const ModelBatch& b, const std::vector<MeshInstance>& instances, int base) {
        return base + (b.model->scrollAxis >= 0 ? kBanded : 0) + (AnyFilled(instances) ? kFilled : 0);
    };
    // Forgets the last frame's pass, so that the first KeepPass sets the uniforms afresh. The
    // camera may have moved even if the variant is the same.
    pass_ = nullptr;
    // Four rounds over the batches, one per combination of bands and fill. A batch with opaque
    // instances matches exactly one of them, so it is drawn once and batches with the same variant
    // share a program switch.
    for (int variant : {int(kBanded), kBanded + kFilled, 0, int(kFilled)})
        for (std::size_t i = 0; i < list.models.size(); ++i) {
            const ModelBatch& batch = list.models[i];
            if (batch.opaque.empty() || variantOf(batch, batch.opaque, lit) != lit + variant) continue;
            KeepPass(lit + variant, list, framebufferSize);
            UseCulling(false);
            DrawInstances(*modelMeshes[i], batch.opaque, !refresh);
        }
    KeepPass(lit, list, framebufferSize);
    using engine::MeshKind;
    for (MeshKind k : {MeshKind::Cube, MeshKind::Sphere, MeshKind::Cylinder, MeshKind::Capsule, MeshKind::Quad,
                       MeshKind::Plane}) {
        const std::size_t kind = MeshSlot(k);
        KeepPass(lit + (AnyFilled(list.opaque[kind]) ? kFilled : 0), list, framebufferSize);
        UseCulling(meshes_[kind].twoSided);
        // The shadow pass has already uploaded what it drew.
        DrawInstances(meshes_[kind], list.opaque[kind], !refresh || meshes_[kind].twoSided);
    }

    // The opaque things go to the rasteriser now, and the rest of the scene when it is done:
    // a software rasteriser's threads then fill them while this one goes on (the rest of the
    // scene, the UI), where otherwise all of it waited for the swap. (Handing on the scene any
    // earlier, before the floor, measured slower: each hand-over waits for the last to finish.)
    glFlush();
    // Outlines: the back faces pushed out along their normals by a few pixels, flat coloured; the
    // object itself hides all of it but the rim.
    UsePass(kPlain, list, framebufferSize, true);
    // The opaque loop leaves culling as its last mesh needed it, so it has to be switched on again
    // for the outlines to show back faces alone.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    for (std::size_t kind = 0; kind < kMeshKindCount; ++kind)
        DrawInstances(meshes_[kind], list.outlines[kind]);
    for (std::size_t i = 0; i < list.models.size(); ++i)
        DrawInstances(*modelMeshes[i], list.models[i].outlines);
    glCullFace(GL_BACK);

    // See-through things (zones, glass) are not shadowed: they cover much of the floor, and the
    // floor under them shows its shadows through.
    UsePass(kPlain, list, framebufferSize, false);
    glEnable(GL_BLEND);
    // Alpha gets its own factors so that an opaque target stays opaque. Alpha 0.5 over 1.0 gives
    // 0.5 + 1.0 * 0.5 = 1.0; with the colour's factors it would be 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // See-through things are still tested against the opaque depth but write none, so they do not
    // cut holes into each other. The collector has sorted each list from far to near; between
    // lists the order is that of the loops.
    glDepthMask(GL_FALSE);
    for (std::size_t kind = 0; kind < kMeshKindCount; ++kind) {
        if (list.transparent[kind].empty()) continue;
        KeepPass(kPlain + (AnyFilled(list.transparent[kind]) ? kFilled : 0), list, framebufferSize);
        UseCulling(meshes_[kind].twoSided);
        DrawInstances(meshes_[kind], list.transparent[kind]);
    }
    for (std::size_t i = 0; i < list.models.size(); ++i) {
        const ModelBatch& batch = list.models[i];
        if (batch.transparent.empty()) continue;
        // See-through models are drawn without moving bands, so the band bit is taken off again,
        // while a fill line is kept. Masking works as long as kBanded is a single bit.
        KeepPass(variantOf(batch, batch.transparent, kPlain) & ~kBanded, list, framebufferSize);
        UseCulling(false);
        DrawInstances(*modelMeshes[i], batch.transparent);
    }
    // Lines and particles are flat shapes turned to the eye, so neither their winding nor their
    // back matters.
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE1);
    // Left bound, the map would still sit on this unit while the next shadow pass renders into it.
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);

    // Lines, and the particles after them, use the blending and the read-only depth set for the
    // see-through things: solid objects hide them, but they leave no depth behind.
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
    // What is drawn next finds depth writes on, the depth test and culling off, and blending still
    // on with the factors set above.
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_DEPTH_TEST);
    glFlush();
}

} // namespace platform
