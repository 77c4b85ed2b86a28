#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

#include <array>
#include <cstddef>
#include <vector>

namespace platform {

// Primitive kinds that have geometry of their own; named meshes and skinned meshes borrow one.
constexpr std::size_t kMeshKindCount = 6;

inline std::size_t MeshSlot(engine::MeshKind kind) {
    return kind == engine::MeshKind::Named ? static_cast<std::size_t>(engine::MeshKind::Cube)
                                           : static_cast<std::size_t>(kind);
}

// One drawn copy of a mesh. The layout is the GPU's per-instance layout.
struct MeshInstance {
    engine::mat4 model{1.0f};
    engine::vec4 color{1.0f};
    engine::vec4 params{0.0f}; // x: 1 for unlit materials; y: outline width in pixels (outline list)
};

// A soft dark patch on the floor under an object: centre (x, z), two half axes on the floor, and
// darkness and roundness.
struct ShadowInstance {
    engine::vec4 centreAndAxisU{0.0f}; // centre.x, centre.z, u.x, u.z
    engine::vec4 axisVAndLook{0.0f};   // v.x, v.z, darkness 0..1, roundness 0..1
};

struct LineVertex {
    engine::vec3 position{0.0f};
    engine::vec4 color{1.0f};
};

// A particle system seen this frame, with where it sits.
struct EmitterView {
    engine::Ref<engine::ParticleSystem> system;
    engine::vec3 position{0.0f};
    engine::vec3 up{0.0f, 1.0f, 0.0f};
    // Under a UIParticleRenderer: simulated and drawn in screen pixels at this scale; 0 otherwise.
    float uiScale = 0.0f;
};

// How the scene is seen.
struct ViewSetup {
    engine::mat4 view{1.0f};
    engine::mat4 projection{1.0f};
    engine::mat4 viewProjection{1.0f};
    engine::vec3 eye{0.0f};
    engine::vec4 background{0.19f, 0.30f, 0.47f, 1.0f};
    bool fromSceneCamera = false; // false: the front-end's own angled view
};

struct CollectStats {
    std::size_t objectsVisited = 0;
    std::size_t meshInstances = 0; // after culling
    std::size_t culled = 0;
};

// Everything one frame draws, gathered from the world without changing it.
struct DrawList {
    ViewSetup view;
    std::array<std::vector<MeshInstance>, kMeshKindCount> opaque;
    std::array<std::vector<MeshInstance>, kMeshKindCount> transparent; // far to near
    std::array<std::vector<MeshInstance>, kMeshKindCount> outlines;
    std::vector<ShadowInstance> shadows;
    std::vector<LineVertex> lines; // triangles, three vertices each
    std::vector<EmitterView> emitters;
    bool audioListenerActive = false;
    CollectStats stats;

    void Clear();
};

} // namespace platform
