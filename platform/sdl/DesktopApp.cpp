/*
 * Opens an SDL window with an OpenGL context and runs the game in it one frame at a time. Open
 * tries one context profile and then the other, lets the game prepare its world on a second thread
 * meanwhile, and builds the front end, overlay, haptics and sound once both are ready. RunFrame
 * then feeds input to the front end, simulates, passes on rumble and sound requests, draws and
 * swaps. Lockstep is decided early in Open and changes most later steps. Close undoes everything
 * while the GL context still exists, and also cleans up after an Open that failed halfway.
 */
#include "platform/sdl/DesktopApp.h"

#include "engine/core/World.h"
#include "engine/render/Haptics.h"
#include "platform/sdl/AudioOutput.h"
#include "engine/audio/AudioEvents.h"
#include "platform/sdl/DevOverlay.h"
#include "platform/sdl/HapticsOutput.h"
#include "platform/sdl/LeakCheckSupport.h"
#include "platform/sdl/gles/Screenshot.h"

#include <SDL.h>
#ifdef __linux__
#include <unistd.h>
#endif
#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <thread>

namespace platform {

namespace {

// Asks for a context of the given kind and a window to match (the attributes must be set
// before the window exists). Null on failure, with the window destroyed.
SDL_GLContext CreateContext(SDL_Window*& window, const WindowOptions& w, bool desktopCore, int samples) {
    // SDL keeps these attributes between calls, so without the reset a retry with no samples would
    // still ask for the multisampling of the try before it.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        desktopCore ? SDL_GL_CONTEXT_PROFILE_CORE : SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    // Gives 3.3 for the core profile and 3.0 for ES.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, desktopCore ? 3 : 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    if (samples > 0) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    }
    window = SDL_CreateWindow(w.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w.width,
                              w.height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return nullptr;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        SDL_DestroyWindow(window);
        // The caller's pointer is cleared too, so a later Close does not destroy the same window
        // twice.
        window = nullptr;
    }
    return context;
}

// Mesa's llvmpipe and softpipe, and SwiftShader: the picture is drawn by the CPU.
bool IsSoftwareRenderer() {
    // Needs a current context: without one glGetString returns null, which counts here as not
    // software.
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!renderer) return false;
    const std::string name = renderer;
    for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
        if (name.find(soft) != std::string::npos) return true;
    return false;
}

// A machine without a GPU's device node (Linux: /dev/dri) draws with a software rasteriser
// whatever the context asks for: the multisampled try below would be made only to be thrown away,
// and a first window and context cost a software driver the longest part of the start.
bool SurelySoftware() {
#ifdef __linux__
    // F_OK asks whether the path exists, not whether this user may open it.
    return access("/dev/dri", F_OK) != 0;
#else
    return false;
#endif
}

} // namespace

DesktopApp::DesktopApp(engine::World& world) : world_(world) {}

// Close uses the world's store, so the world must outlive this object.
DesktopApp::~DesktopApp() {
    Close();
}

bool DesktopApp::Open(const DesktopAppOptions& options, std::string& error) {
    // Copied into the member before the thread starts, because the thread calls whileOpening
    // through it.
    options_ = options;
    // The game prepares its world meanwhile; joined below once the context is current (or on the
    // way out of a failed open), before anything here touches the world.
    preparedStatus_ = 0;
    // A jthread joins in its destructor, so each early return below waits for the game's
    // preparation to finish. A plain std::thread still running there would end the program.
    std::jthread preparing;
    if (options_.window.whileOpening)
        preparing = std::jthread([this] { preparedStatus_ = options_.window.whileOpening(); });
    if (!options_.window.screenshotFile.empty()) {
        // Lockstep also turns off multisampling, rumble, audio, vsync, the frame cap and the pause
        // on lost focus.
        options_.lockstep = true;
        options_.shadows = ShadowMode::Always;
    }
    // The game handles SIGINT and SIGTERM itself (stopRequested), so SDL must not take them.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError() +
                (DisplayAvailable() ? "" : " (no display here: run under xvfb-run, or use --headless)");
        return false;
    }
    // From here on Close has something to undo, even if a later step of Open fails.
    sdlStarted_ = true;

    // Smooth edges where the machine can afford them; screenshots and the benchmark draw without,
    // so every machine shows the same pixels.
    const int samples = options_.lockstep || SurelySoftware() ? 0 : 4;
    SDL_GLContext context = nullptr;
    std::string failures;
    // ES comes first by default; desktopCoreFirst swaps the two.
    const bool order[2] = {options_.desktopCoreFirst, !options_.desktopCoreFirst};
    for (bool desktopCore : order) {
        // With 4 samples a profile gets two tries, 4 and then 0. With 0 samples the break below
        // stops after the first, since the second would be identical.
        for (int s : {samples, 0}) {
            if ((context = CreateContext(window_, options_.window, desktopCore, s))) break;
            if (s == 0) break;
        }
        if (context) {
            profile_.desktopCore = desktopCore;
            break;
        }
        // Adds one entry per failed profile, joined by semicolons, so the final message tells why
        // both were refused.
        failures += std::string(failures.empty() ? "" : "; ") +
                    (desktopCore ? "OpenGL 3.3 core: " : "OpenGL ES 3.0: ") + SDL_GetError();
    }
    if (!context) {
        error = "cannot create an OpenGL ES 3.0 context nor an OpenGL 3.3 core one (" + failures + ")";
        return false;
    }
    SDL_GL_MakeCurrent(window_, context);
    // The driver's name can be read only from a live context, so a software renderer that
    // SurelySoftware did not catch is found after the first context is made.
    if (samples > 0 && IsSoftwareRenderer()) {
        // Multisampling triples a software rasteriser's frame time: such machines draw without.
        SDL_GL_DeleteContext(context);
        SDL_DestroyWindow(window_);
        // The profile that has just worked is asked for again; only the samples change.
        context = CreateContext(window_, options_.window, profile_.desktopCore, 0);
        if (!context) {
            error =
                std::string("cannot create the GL context again without multisampling: ") + SDL_GetError();
            return false;
        }
        SDL_GL_MakeCurrent(window_, context);
    }
    // Stored only now, so context_ never holds the one deleted above. If the second try failed,
    // window_ and context_ are both null and Close has just SDL to shut down.
    context_ = context;
    // The join also makes the other thread's write to preparedStatus_ visible to the check below.
    if (preparing.joinable()) preparing.join();
    if (preparedStatus_ != 0) {
        error = "the game could not be prepared";
        return false;
    }
    KeepGraphicsDriversLoaded();
    if (!options_.window.quiet)
        std::fprintf(stderr, "factory: %s on %s (%s video)\n",
                     reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                     reinterpret_cast<const char*>(glGetString(GL_RENDERER)), SDL_GetCurrentVideoDriver());

    // The front end takes the world, so it has to wait until the preparing thread is done with it.
    front_ = std::make_unique<FrontEnd>(world_);
    FrontEndOptions fo;
    fo.dataDir = options_.window.dataDir;
    fo.fontPath = options_.window.fontFile;
    fo.lockstep = options_.lockstep;
    fo.shadows = options_.shadows;
    fo.beforeStep = options_.window.beforeStep;
    if (!front_->Init(profile_, fo, error)) return false;

    overlay_ = std::make_unique<DevOverlay>();
    std::string overlayError;
    // A failed overlay is not fatal. The object stays, and its event and draw calls return early
    // because it was never initialised.
    if (!overlay_->Init(window_, context_, profile_, overlayError)) {
        if (!options_.window.quiet) std::fprintf(stderr, "factory: %s\n", overlayError.c_str());
    }
    overlay_->SetVisible(options_.window.developerOverlay);

    // Haptics and audio objects are made even when their devices are not opened, so RunFrame and
    // HandleEvent can call them without null checks.
    haptics_ = std::make_unique<HapticsOutput>();
    if (!options_.lockstep && SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) == 0)
        haptics_->Refresh();
    audio_ = std::make_unique<AudioOutput>();
    if (options_.audio && !options_.lockstep) {
        std::string why;
        if (!audio_->Open(&why) && !options_.window.quiet)
            std::fprintf(stderr, "factory: no audio device, playing silently (%s)\n", why.c_str());
    }

    // The clock starts after all the loading, so the first frame is not charged for the time Open
    // took.
    lastCounter_ = SDL_GetPerformanceCounter();
    ApplyFrameSettings();
    // Set last: after a failed Open, RunFrame returns false at once instead of using parts that
    // were not built.
    open_ = true;
    return true;
}

// Mouse events come in window units, which differ from pixels on a high-density display. With a
// window 800 wide and a framebuffer 1600 wide, x = 100 becomes 200. The max keeps a zero-sized
// window from dividing by zero.
engine::vec2 DesktopApp::ToFramebuffer(float windowX, float windowY) const {
    int ww = 1;
    int wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    const glm::ivec2 fb = front_->FramebufferSize();
    return engine::vec2(windowX * static_cast<float>(fb.x) / static_cast<float>(std::max(ww, 1)),
                        windowY * static_cast<float>(fb.y) / static_cast<float>(std::max(wh, 1)));
}

void DesktopApp::Pause(bool paused) {
    front_->SetPaused(paused);
    // A phone may kill a paused game without warning: what was earned is on disk first.
    if (paused) world_.Store().Flush();
}

void DesktopApp::HandleEvent(const SDL_Event& e) {
    if (e.type == SDL_QUIT) {
        quit_ = true;
        return;
    }
    // Tested before the overlay sees the event, so F1 can hide the overlay even while it holds the
    // keyboard. Repeats are skipped, or a held key would make it flicker.
    if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F1) {
        overlay_->Toggle();
        return;
    }
    // What the overlay takes, such as a click on one of its windows, must not also steer the game.
    if (overlay_->HandleEvent(e)) return;

    // Scancodes name key positions, so the WASD block stays in place on other keyboard layouts.
    // When the answer is false, d is left unset and must not be read.
    auto direction = [](SDL_Scancode s, KeyboardStick::Direction& d) {
        switch (s) {
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_A: d = KeyboardStick::kLeft; return true;
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_D: d = KeyboardStick::kRight; return true;
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_W: d = KeyboardStick::kUp; return true;
        case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_S: d = KeyboardStick::kDown; return true;
        default: return false;
        }
    };
    const glm::ivec2 fb = front_->FramebufferSize();
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        KeyboardStick::Direction d;
        if (direction(e.key.keysym.scancode, d)) {
            front_->Key(d, down);
        } else if (down && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) {
            // Ignoring repeats makes one press toggle once, however long Escape is held.
            Pause(!front_->Paused());
        } else if (down && !e.key.repeat && e.key.keysym.scancode == SDL_SCANCODE_F12) {
            const std::string file = "factory-" + std::to_string(world_.time.frameCount) + ".png";
            std::string error;
            if (SaveScreenshot(file, error))
                std::fprintf(stderr, "factory: wrote %s\n", file.c_str());
            else
                std::fprintf(stderr, "factory: %s\n", error.c_str());
        }
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
        // SDL also reports touches as mouse events under this id. The finger cases below handle
        // touches, so letting these through would count each touch twice.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        mouseDown_ = true;
        front_->PointerDown(ToFramebuffer(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        front_->PointerMove(ToFramebuffer(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        // A release counts only if its press reached this switch; a press the overlay took leaves
        // mouseDown_ false.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
        mouseDown_ = false;
        front_->PointerUp(ToFramebuffer(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
    case SDL_FINGERDOWN:
        // One finger drives the game, as on the phone: the first down until it lifts.
        if (activeFinger_ >= 0) break;
        // A negative activeFinger_ means no finger is down, so id 0 is a valid finger.
        activeFinger_ = static_cast<long long>(e.tfinger.fingerId);
        // Finger positions are fractions of the window, not pixels: x = 0.5 on a framebuffer 1080
        // wide gives 540.
        front_->PointerDown(
            engine::vec2(e.tfinger.x * static_cast<float>(fb.x), e.tfinger.y * static_cast<float>(fb.y)));
        break;
    case SDL_FINGERMOTION:
        if (static_cast<long long>(e.tfinger.fingerId) != activeFinger_) break;
        front_->PointerMove(
            engine::vec2(e.tfinger.x * static_cast<float>(fb.x), e.tfinger.y * static_cast<float>(fb.y)));
        break;
    case SDL_FINGERUP:
        if (static_cast<long long>(e.tfinger.fingerId) != activeFinger_) break;
        // A second finger still resting on the glass does not take over: its motion no longer
        // matches, and control returns with the next new touch.
        activeFinger_ = -1;
        front_->PointerUp(
            engine::vec2(e.tfinger.x * static_cast<float>(fb.x), e.tfinger.y * static_cast<float>(fb.y)));
        break;
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED: haptics_->Refresh(); break;
    case SDL_APP_WILLENTERBACKGROUND:
        if (!options_.lockstep) Pause(true);
        break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            // Screenshots and benchmarks run unattended: nobody is there to resume them.
            if (!options_.lockstep) Pause(true);
            break;
        case SDL_WINDOWEVENT_LEAVE:
            // The pointer left with the left button already up, so the release was missed. The
            // press is cancelled rather than ended with PointerUp, as there is no position for a
            // release.
            if (mouseDown_ && !(SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK)) {
                mouseDown_ = false;
                front_->PointerCancel();
            }
            break;
        default: break;
        }
        break;
    default: break;
    }
}

void DesktopApp::ApplyFrameSettings() {
    // Other values are brought into range, so a vSyncCount of 5 gives 2. The member starts at
    // -100, which the clamp cannot produce, so the first call always reaches SDL.
    const int wanted = options_.lockstep ? 0 : std::clamp(world_.time.vSyncCount, 0, 2);
    if (wanted == appliedSwapInterval_) return;
    appliedSwapInterval_ = wanted;
    SDL_GL_SetSwapInterval(wanted);
}

void DesktopApp::LimitFrameRate() {
    const int target = world_.time.targetFrameRate;
    // With a swap interval above 0 the swap already paces the frames, and a second wait would add
    // to it.
    if (options_.lockstep || target <= 0 || appliedSwapInterval_ > 0) return;
    // A target of 60 gives 16.7 ms: the loop below sleeps in 1 ms steps until about 14.7 ms have
    // passed, and the empty loop waits out the rest.
    const double period = 1.0 / static_cast<double>(target);
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    auto elapsed = [&] { return static_cast<double>(SDL_GetPerformanceCounter() - frameStart_) / freq; };
    // Sleep most of the wait, then spin the last millisecond: SDL_Delay overshoots.
    while (period - elapsed() > 0.002)
        SDL_Delay(1);
    while (elapsed() < period) {
    }
}

bool DesktopApp::RunFrame() {
    if (!open_) return false;
    // Taken before the events, so the frame-rate cap covers the whole frame and not just the
    // drawing.
    frameStart_ = SDL_GetPerformanceCounter();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        HandleEvent(e);
    if (quit_) return false;

    int fbw = 1;
    int fbh = 1;
    // Asked for each frame, since the window can be resized or moved to a display with another
    // pixel density.
    SDL_GL_GetDrawableSize(window_, &fbw, &fbh);
    front_->SetFramebufferSize(glm::ivec2(fbw, fbh));

    const unsigned long long now = SDL_GetPerformanceCounter();
    // After a stall, say 3 seconds in a debugger, the game is given 0.25 s, so it does not have to
    // catch up on the whole gap.
    const double realSeconds = std::min(0.25, static_cast<double>(now - lastCounter_) /
                                                  static_cast<double>(SDL_GetPerformanceFrequency()));
    lastCounter_ = now;
    front_->Simulate(realSeconds);
    haptics_->Send(engine::Haptics::Of(world_).TakePending());
    engine::AudioEvents::Of(world_).TakePending(sounds_);
    for (const engine::SoundRequest& r : sounds_) audio_->Play(r.cue, r.pitch, r.volume);

    const unsigned long long renderStart = SDL_GetPerformanceCounter();
    front_->Render();
    // A paused game is silent; unpausing does not replay what was cut off.
    audio_->SetEnabled(front_->ListenerActive() && !front_->Paused());
    // Drawn before the screenshot below, so a visible overlay is part of the picture.
    overlay_->Draw(world_, front_->Stats(), realSeconds, profile_.desktopCore);
    ++frames_;

    const WindowOptions& w = options_.window;
    // A negative count means no limit. A screenshot needs at least one frame, so it turns -1 or 0
    // into 1.
    const long wantedFrames = w.screenshotFile.empty() ? w.frames : std::max(1L, w.frames);
    const bool last = wantedFrames >= 0 && frames_ >= wantedFrames;
    if (last && !w.screenshotFile.empty()) {
        std::string error;
        // A failed screenshot does not stop the frame: the message waits in LastError and the run
        // still ends as planned.
        if (!SaveScreenshot(w.screenshotFile, error)) lastError_ = error;
    }
    SDL_GL_SwapWindow(window_);
    // A software rasteriser does most of its work at the swap, so that is where the time ends.
    front_->FrameShown(static_cast<double>(SDL_GetPerformanceCounter() - renderStart) * 1000.0 /
                       static_cast<double>(SDL_GetPerformanceFrequency()));
    if (frames_ == 1 && w.afterFirstFrame) w.afterFirstFrame();
    // The game may have changed vSyncCount during this frame. This must precede LimitFrameRate,
    // which reads the interval applied here.
    ApplyFrameSettings();
    LimitFrameRate();
    // Keeps a minimised window from running the loop at full speed.
    if (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) SDL_Delay(30);
    // Checked after the swap, so the last frame is shown too: with frames set to 3, the third call
    // draws and then returns false.
    if (last) return false;
    if (w.stopRequested && w.stopRequested()) return false;
    return true;
}

// This and the getters below may be called before Open or after Close, when the pointers are null.
bool DesktopApp::SoundOn() const {
    return audio_ && audio_->Enabled();
}
bool DesktopApp::OverlayVisible() const {
    return overlay_ && overlay_->Visible();
}
int DesktopApp::HapticsDropped() const {
    return haptics_ ? haptics_->Dropped() : 0;
}
int DesktopApp::HapticsDelivered() const {
    return haptics_ ? haptics_->Delivered() : 0;
}

bool DesktopApp::SaveScreenshot(const std::string& path, std::string& error) {
    const glm::ivec2 size = front_->FramebufferSize();
    return WritePng(path, ReadFramebuffer(size), size, error);
}

void DesktopApp::Close() {
    open_ = false;
    // Nothing was started, or an earlier Close has already run.
    if (!sdlStarted_) return;
    // Progress is written out first, before any of the teardown.
    world_.Store().Flush();
    // The front end and overlay free GL objects next, which needs their context current.
    if (window_ && context_) SDL_GL_MakeCurrent(window_, context_);
    if (front_) front_->Release();
    front_.reset();
    if (overlay_) overlay_->Shutdown();
    overlay_.reset();
    if (haptics_) haptics_->Close();
    haptics_.reset();
    if (audio_) audio_->Close();
    audio_.reset();
    // The context goes before its window, and both before SDL_Quit.
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_Quit();
    sdlStarted_ = false;
}

} // namespace platform
