#pragma once

#include "platform/sdl/gles/DrawList.h"
#include "platform/sdl/gles/Gl.h"
#include "platform/sdl/gles/ParticleSimulator.h"
#include "platform/sdl/gles/ShaderProgram.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Model;
}

namespace platform {

struct SceneRenderStats {
    int drawCalls = 0;
    std::size_t instances = 0;
    std::size_t shadows = 0; // instances drawn into the shadow map
    std::size_t particles = 0;
};

// Draws a DrawList: every mesh kind and every model in one instanced call per batch (opaque,
// outlined, transparent), line strips in one, particles as camera-facing billboards in one. Lit
// by one directional light, whose shadow map (the opaque batches again, depth only) darkens what
// it cannot see, and a hemisphere ambient (sky above, floor bounce below).
class SceneRenderer {
public:
    SceneRenderer() = default;
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;
    ~SceneRenderer();

    bool Init(const GlProfile& profile, std::string& error);
    void Release();
    void Draw(const DrawList& list, const std::vector<ParticleSprite>& particles,
              const glm::ivec2& framebufferSize);
    const SceneRenderStats& Stats() const { return stats_; }
    // Off: the scene is drawn unshadowed (the map is not drawn, nor looked up).
    void SetShadows(bool on) { shadowsWanted_ = on; }

private:
    struct GpuMesh {
        GLuint vao = 0;
        GLuint vertices = 0;
        GLuint indices = 0;
        GLuint instances = 0;
        GLsizei indexCount = 0;
        bool twoSided = false;
    };
    // A model's mesh on the GPU, uploaded the first frame it is drawn and freed once the model is.
    struct GpuModel {
        std::weak_ptr<const engine::Model> source;
        GpuMesh mesh;
    };

    static void ReleaseMesh(GpuMesh& m);
    static void UploadMesh(GpuMesh& m, const void* vertices, std::size_t vertexBytes, GLsizei stride,
                           bool hasExtra, const std::vector<std::uint16_t>& indices);
    void InitShadowMap();
    GpuMesh* MeshOf(const std::shared_ptr<const engine::Model>& model);
    void PruneModels();
    void UseCulling(bool twoSided);
    void DrawInstances(const GpuMesh& mesh, const std::vector<MeshInstance>& instances, bool upload = true);
    void DrawShadowMap(const DrawList& list, std::vector<GpuMesh*>& modelMeshes);
    std::uint64_t ShadowSource(const DrawList& list) const;

    struct MeshUniforms {
        GLint viewProjection = -1, lightViewProjection = -1, lightDirection = -1, eye = -1, outline = -1,
              screen = -1, twoSided = -1, shadowTexel = -1, shadowMap = -1;
    };
    // The lit mesh program in its variants: shadowed, shadowed with a belt's bands, unshadowed
    // (outlines, see-through things, and everything when no shadow map could be made), and
    // unshadowed with the bands (a belt still runs when shadows are off); each of them again with
    // a fill material's line (kFilled added to the index), for the batches that have one.
    struct MeshPass {
        ShaderProgram program;
        MeshUniforms u;
    };
    enum { kLit, kBanded, kPlain, kPlainBanded, kFilled, kMeshPassCount = 2 * kFilled };
    // Shadow lookups per pixel, each of the nearest texel. One: on a software rasteriser every
    // lookup costs about as much as the rest of a pixel's work, and four would pass the frame
    // budget (the 4-tap variant, a small percentage-closer filter, stays for faster renderers).
    static constexpr int kShadowTaps = 1;

    void UsePass(int which, const DrawList& list, const glm::ivec2& framebufferSize, bool outline);
    // UsePass unless that pass is already in use (not for outlines).
    void KeepPass(int which, const DrawList& list, const glm::ivec2& framebufferSize);

    std::array<MeshPass, kMeshPassCount> meshPasses_;
    const MeshPass* pass_ = nullptr;
    ShaderProgram depthProgram_;
    ShaderProgram particleProgram_;
    ShaderProgram lineProgram_;
    std::array<GpuMesh, kMeshKindCount> meshes_{};
    std::map<const engine::Model*, GpuModel> models_;
    GLuint quadCorners_ = 0; // a unit quad's corners, for particles
    GLuint shadowFramebuffer_ = 0;
    GLuint shadowTexture_ = 0;
    bool shadowsReady_ = false;
    bool shadowsWanted_ = true;
    static constexpr int kShadowMapInterval = 2; // frames
    bool shadowMapFresh_ = false; // drawn on a recent frame, with shadowViewProjection_
    int framesSinceShadowMap_ = 0;
    // What the map was drawn from: the light's view and every caster's matrix and pose. The same
    // again, and the map already holds it.
    std::uint64_t shadowMapSource_ = 0;
    engine::mat4 shadowViewProjection_{1.0f};
    GLuint particleVao_ = 0;
    GLuint particleInstances_ = 0;
    GLuint lineVao_ = 0;
    GLuint lineVertices_ = 0;
    GLint depthLightViewProjection_ = -1;
    GLint depthCasterGrowth_ = -1;
    GLint particleViewProjection_ = -1, particleRight_ = -1, particleUp_ = -1;
    GLint lineViewProjection_ = -1;
    SceneRenderStats stats_;
};

} // namespace platform
