#pragma once

#include "engine/core/Math.h"
#include "platform/sdl/gles/Batch2D.h"
#include "platform/sdl/gles/DrawList.h"
#include "platform/sdl/gles/FloatingJoystick.h"
#include "platform/sdl/gles/FontLibrary.h"
#include "platform/sdl/gles/Gl.h"
#include "platform/sdl/gles/ParticleSimulator.h"
#include "platform/sdl/gles/PointerFeed.h"
#include "platform/sdl/gles/Renderer2D.h"
#include "platform/sdl/gles/SceneCollector.h"
#include "platform/sdl/gles/SceneRenderer.h"
#include "platform/sdl/gles/ShadowSwitch.h"
#include "platform/sdl/gles/TextureCache.h"
#include "platform/sdl/gles/UiPainter.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class World;
}

namespace platform {

struct FrontEndOptions {
    std::string dataDir;  // where texts' named fonts are looked for
    std::string fontPath; // empty: DefaultFontPath()
    // One simulation step per rendered frame, whatever the clock says: screenshots and
    // benchmarks, which must show the same frame on every machine.
    bool lockstep = false;
    ShadowMode shadows = ShadowMode::Auto;
    // Called before each step, once the platform's input is in world.input.
    std::function<void()> beforeStep;
};

struct FrontEndStats {
    int stepsLastFrame = 0;
    int drawCalls = 0;
    std::size_t meshInstances = 0;
    std::size_t culled = 0;
    std::size_t shadows = 0; // casters drawn into the shadow map; 0 while shadows are off
    int shadowDrops = 0;     // how often slow frames have turned shadows off
    std::size_t particles = 0;
    std::size_t glyphs = 0;
    std::size_t objectsVisited = 0;
};

// The part of a front-end every platform shares: it feeds the player's input into the world at
// each fixed step, runs the steps, and draws the frame (scene, then the game's UI, then the
// front-end's own joystick and pause layer) on a GLES 3 context. The desktop window and a browser
// page differ only in where events and the context come from. The world's objects are never
// changed here; input goes through world.input alone.
class FrontEnd {
public:
    explicit FrontEnd(engine::World& world);
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Needs the GL context current. False with a message (shaders, font).
    bool Init(const GlProfile& profile, const FrontEndOptions& options, std::string& error);
    void Release();

    // --- input, in window pixels scaled to the framebuffer (origin top left)
    void PointerDown(const engine::vec2& point);
    void PointerMove(const engine::vec2& point);
    void PointerUp(const engine::vec2& point);
    void PointerCancel();
    void Key(KeyboardStick::Direction direction, bool down);
    void ReleaseKeys();
    void SetFramebufferSize(const glm::ivec2& size);
    glm::ivec2 FramebufferSize() const { return framebuffer_; }

    void SetPaused(bool paused);
    bool Paused() const { return paused_; }

    // Runs the fixed steps `realSeconds` pay for (exactly one in lockstep; none while paused).
    int Simulate(double realSeconds);
    void Render();
    // How long the last frame took to draw and present (ms), from Render to the platform's swap.
    void FrameShown(double renderMs);

    // What the world wants heard: an active, enabled audio listener exists (last rendered frame).
    bool ListenerActive() const { return drawList_.audioListenerActive; }
    const FrontEndStats& Stats() const { return stats_; }
    void SetShadowMode(ShadowMode mode) { shadowSwitch_.SetMode(mode); }
    bool ShadowsOn() const { return shadowSwitch_.On(); }
    const FloatingJoystick& Joystick() const { return joystick_; }
    engine::vec2 JoystickValue() const;

private:
    void StepOnce();
    void DrawOverlays();
    bool PressBelongsToInterface(const engine::vec2& windowPoint) const;

    engine::World& world_;
    FrontEndOptions options_;
    glm::ivec2 framebuffer_{540, 960};
    bool paused_ = false;
    bool steering_ = false; // the player's stick or keys moved the joystick in the last step
    bool initialised_ = false;
    int framesRendered_ = 0;
    int shownScene_ = -1; // the scene index the shadow switch last judged
    float particleTime_ = 0.0f;

    PointerFeed pointer_;
    FloatingJoystick joystick_;
    KeyboardStick keys_;
    FixedStepClock clock_;

    std::unique_ptr<FontLibrary> fonts_;
    TextureCache textures_;
    std::unique_ptr<UiPainter> painter_;
    SceneCollector collector_;
    SceneRenderer scene_;
    ShadowSwitch shadowSwitch_;
    Renderer2D renderer2D_;
    ParticleSimulator particles_;
    DrawList drawList_;
    Batch2D batch_;
    std::vector<ParticleSprite> sprites_;
    FrontEndStats stats_;
};

} // namespace platform
