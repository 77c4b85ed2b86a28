#pragma once

#include "platform/sdl/gles/DrawList.h"
#include "platform/sdl/gles/Gl.h"
#include "platform/sdl/gles/ParticleSimulator.h"
#include "platform/sdl/gles/ShaderProgram.h"

#include <array>
#include <string>
#include <vector>

namespace platform {

struct SceneRenderStats {
    int drawCalls = 0;
    std::size_t instances = 0;
    std::size_t shadows = 0;
    std::size_t particles = 0;
};

// Draws a DrawList: every mesh kind in one instanced call per batch (opaque, outlined,
// transparent), floor shadows in one call, line strips in one, particles as camera-facing
// billboards in one. Lit by one directional light with sky and ground ambient.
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

private:
    struct GpuMesh {
        GLuint vao = 0;
        GLuint vertices = 0;
        GLuint indices = 0;
        GLuint instances = 0;
        GLsizei indexCount = 0;
        bool twoSided = false;
    };

    void UseCulling(std::size_t kind);
    void DrawInstances(std::size_t kind, const std::vector<MeshInstance>& instances);

    ShaderProgram meshProgram_;
    ShaderProgram shadowProgram_;
    ShaderProgram particleProgram_;
    ShaderProgram lineProgram_;
    std::array<GpuMesh, kMeshKindCount> meshes_{};
    GLuint quadCorners_ = 0; // a unit quad's corners, shared by shadows and particles
    GLuint shadowVao_ = 0;
    GLuint shadowInstances_ = 0;
    GLuint particleVao_ = 0;
    GLuint particleInstances_ = 0;
    GLuint lineVao_ = 0;
    GLuint lineVertices_ = 0;
    struct MeshUniforms {
        GLint viewProjection = -1, lightDirection = -1, eye = -1, outline = -1, screen = -1, twoSided = -1;
    } meshU_;
    GLint shadowViewProjection_ = -1;
    GLint particleViewProjection_ = -1, particleRight_ = -1, particleUp_ = -1;
    GLint lineViewProjection_ = -1;
    SceneRenderStats stats_;
};

} // namespace platform
