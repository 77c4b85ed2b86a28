#pragma once

#include "platform/sdl/Window.h"
#include "platform/sdl/gles/FrontEnd.h"
#include "engine/audio/AudioEvents.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace platform {

class DevOverlay;
class HapticsOutput;
class AudioOutput;

struct DesktopAppOptions {
    WindowOptions window;
    // One fixed step per frame and no frame-rate cap or vsync: what screenshots and the benchmark
    // need. Set automatically for screenshots.
    bool lockstep = false;
    bool audio = true;
    // Auto drops shadows while frames are slow (see ShadowSwitch). Screenshots always draw them,
    // so that a picture does not depend on the machine that took it; tests that compare pixels
    // or count draw calls should ask for Always too.
    ShadowMode shadows = ShadowMode::Auto;
    // Try the desktop 3.3 core context before GLES (the fallback path, for testing it where ES
    // exists too).
    bool desktopCoreFirst = false;
};

// The desktop window: SDL2 with an OpenGL ES 3.0 context (a 3.3 core context where ES is
// missing), the shared FrontEnd, input from keyboard, mouse and touch, haptics to a rumble
// device, the sound switch, and the developer overlay on F1.
class DesktopApp {
public:
    explicit DesktopApp(engine::World& world);
    ~DesktopApp();
    DesktopApp(const DesktopApp&) = delete;
    DesktopApp& operator=(const DesktopApp&) = delete;

    // False with a message.
    bool Open(const DesktopAppOptions& options, std::string& error);
    // One frame: events, the fixed steps the elapsed time pays for, haptics, sound, drawing,
    // the swap. False once the run should end (window closed, frames done, stop requested).
    bool RunFrame();
    // Flushes the store and closes everything; safe to call twice.
    void Close();

    // The frame just drawn, read back before the swap (for screenshots and tests).
    bool SaveScreenshot(const std::string& path, std::string& error);
    FrontEnd& Front() { return *front_; }
    bool UsesDesktopCore() const { return profile_.desktopCore; }
    // The sound switch as the world last set it (kept even without an audio device).
    bool SoundOn() const;
    bool OverlayVisible() const;
    int HapticsDropped() const;
    int HapticsDelivered() const;
    long FramesRendered() const { return frames_; }
    const std::string& LastError() const { return lastError_; }
    // What the options' whileOpening answered (0 without one); Open fails when it is not 0.
    int PreparedStatus() const { return preparedStatus_; }

private:
    int preparedStatus_ = 0;
    void HandleEvent(const SDL_Event& e);
    void ApplyFrameSettings();
    void LimitFrameRate();
    engine::vec2 ToFramebuffer(float windowX, float windowY) const;
    void Pause(bool paused);

    engine::World& world_;
    DesktopAppOptions options_;
    std::unique_ptr<FrontEnd> front_;
    std::unique_ptr<DevOverlay> overlay_;
    std::unique_ptr<HapticsOutput> haptics_;
    std::unique_ptr<AudioOutput> audio_;
    std::vector<engine::SoundRequest> sounds_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    GlProfile profile_;
    bool sdlStarted_ = false;
    bool open_ = false; // Open succeeded and Close has not run
    bool quit_ = false;
    bool mouseDown_ = false;
    long long activeFinger_ = -1;
    long frames_ = 0;
    unsigned long long lastCounter_ = 0;
    unsigned long long frameStart_ = 0;
    int appliedSwapInterval_ = -100;
    std::string lastError_;
};

} // namespace platform
