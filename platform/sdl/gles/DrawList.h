#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace engine {
class Model;
}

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
    engine::vec4 color{1.0f}; // material slot 0
    // x: 1 for unlit materials; y: outline width in pixels (outline list); z: the fill line's
    // local height and w: 1 for a "fill" material (coloured below the line, pale above).
    engine::vec4 params{0.0f};
    // A model's material slots 1 to 3 (primitives have slot 0 only).
    std::array<engine::vec4, 3> slots{engine::vec4(1.0f), engine::vec4(1.0f), engine::vec4(1.0f)};
    // A character model's limbs: x the walk swing, y the arms raised forward, z the legs folded
    // (radians).
    engine::vec4 pose{0.0f};
    // Scrolling bands of a belt: xyz the model axis they run along times bands per metre, w the
    // material's texture offset in bands. Zero: no bands.
    engine::vec4 stripe{0.0f};
};

// The instances of one model, drawn in one call per list.
struct ModelBatch {
    std::shared_ptr<const engine::Model> model;
    std::vector<MeshInstance> opaque;
    std::vector<MeshInstance> transparent; // far to near
    std::vector<MeshInstance> outlines;
};

// The shadow map's side in texels.
constexpr int kShadowMapSize = 512;

// The sun's view for the shadow map: an orthographic box around what the camera sees, seen
// along the light.
struct LightView {
    engine::vec3 toLight{0.0f, 1.0f, 0.0f};
    engine::mat4 viewProjection{1.0f};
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
    std::vector<ModelBatch> models;
    LightView light;
    // Opaque instances that cast into the shadow map (everything opaque but planes and quads).
    std::size_t shadowCasters = 0;
    std::vector<LineVertex> lines; // triangles, three vertices each
    std::vector<EmitterView> emitters;
    bool audioListenerActive = false;
    CollectStats stats;

    void Clear();
};

} // namespace platform
