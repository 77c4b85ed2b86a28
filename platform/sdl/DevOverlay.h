#pragma once

#include "engine/core/Ref.h"
#include "platform/sdl/gles/Gl.h"

#include <array>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace engine {
class World;
class SceneObject;
} // namespace engine

namespace platform {

struct FrontEndStats;

// The developer's overlay (Dear ImGui, desktop only): frame time with a graph of the last frames,
// what was drawn, and an inspector of the loaded objects with every registered field of their
// components. F1 shows and hides it. It only reads the world.
class DevOverlay {
public:
    DevOverlay() = default;
    DevOverlay(const DevOverlay&) = delete;
    DevOverlay& operator=(const DevOverlay&) = delete;
    ~DevOverlay();

    bool Init(SDL_Window* window, void* context, const GlProfile& profile, std::string& error);
    void Shutdown();

    // True when the overlay took the event (it is open and the pointer or keyboard is over it).
    bool HandleEvent(const SDL_Event& e);
    void Toggle() { visible_ = !visible_; }
    void SetVisible(bool v) { visible_ = v; }
    bool Visible() const { return visible_; }

    void Draw(engine::World& world, const FrontEndStats& stats, double frameSeconds, bool desktopCore);

private:
    void DrawObjectTree(const engine::SceneObject& object);
    void DrawInspector();

    bool initialised_ = false;
    bool visible_ = false;
    std::array<float, 240> frameTimes_{};
    std::size_t next_ = 0;
    engine::Ref<engine::SceneObject> selected_;
};

} // namespace platform
