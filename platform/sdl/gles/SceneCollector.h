#pragma once

#include "engine/core/Math.h"
#include "platform/sdl/gles/DrawList.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {
class World;
class SceneObject;
class LineRenderer;
class Renderer;
class Camera;
class Animator;
class Model;
} // namespace engine

namespace platform {

// Walks the loaded objects once per rendered frame and sorts what is drawn into a DrawList:
// instances per mesh kind and per model (opaque, transparent, outlined), the sun's view for the
// shadow map, camera-facing line strips, particle emitters, the view, and whether a listener is
// on. It only reads the world.
class SceneCollector {
public:
    // The view used when no main camera is active: from behind and above, looking down at the
    // floor around the origin at a readable angle.
    static constexpr float kDefaultPitch = 52.0f;
    static constexpr float kDefaultDistance = 22.0f;

    void Collect(const engine::World& world, const engine::vec2& screenSize, DrawList& out);

private:
    struct PendingLine {
        std::vector<engine::vec3> points;
        float startWidth;
        float endWidth;
        engine::vec4 color;
    };

    struct Inherited {
        engine::mat4 parentMatrix{1.0f};
        bool outlined = false;
        engine::vec4 outlineColor{1.0f};
        float outlineWidth = 0.0f;
        float uiParticleScale = 0.0f;
        const engine::Animator* animator = nullptr; // the nearest one above, for a model's pose
    };

    void Visit(const engine::SceneObject& object, const Inherited& inherited, DrawList& out);
    void AddMesh(engine::MeshKind kind, const engine::mat4& model, const engine::Renderer& renderer,
                 const Inherited& inherited, DrawList& out);
    void AddModel(const std::shared_ptr<engine::Model>& model, const engine::mat4& matrix,
                  const engine::Renderer& renderer, const Inherited& inherited, DrawList& out);
    void AddLine(const engine::LineRenderer& line, const engine::mat4& model);
    void FinishView(const engine::vec2& screenSize, DrawList& out);
    void Cull(DrawList& out);
    void BuildLight(DrawList& out);
    void BuildLines(DrawList& out);

    // Only for the length of one Collect call.
    const engine::Camera* camera_ = nullptr;
    std::vector<PendingLine> lines_;
    std::unordered_map<const engine::Model*, std::size_t> modelBatch_;
};

} // namespace platform
