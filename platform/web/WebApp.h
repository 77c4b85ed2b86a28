#pragma once

#include "engine/audio/AudioEvents.h"
#include "platform/sdl/gles/FrontEnd.h"
#include "platform/web/WebAudio.h"

#include <emscripten/html5.h>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class BrowserStore;
class World;
} // namespace engine

namespace platform {

// The browser page: a WebGL 2 context on the page's canvas (which fills the screen, drawn at the
// device's pixel ratio), the shared FrontEnd, touch, mouse and keyboard from the page's events,
// sound through Web Audio, and progress in the page's storage. Hiding the tab pauses the game and
// flushes the store; a storage that refuses the progress is shown on the page until it takes it.
class WebApp {
public:
    WebApp(engine::World& world, engine::BrowserStore& store);
    ~WebApp();
    WebApp(const WebApp&) = delete;
    WebApp& operator=(const WebApp&) = delete;

    // False with a message (no WebGL 2, shaders, font).
    bool Open(std::string& error);
    // One frame, called by the browser before each repaint.
    void RunFrame();
    void Pause(bool paused);
    // The page is going away (reload, close): whatever is pending is written now.
    void Leave();

    // What the page's script and the browser test read: frames, the canvas, pause, the store.
    std::string StatusJson() const;

private:
    static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* self);
    static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* self);
    static EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* self);
    static EM_BOOL OnVisibility(int type, const EmscriptenVisibilityChangeEvent* e, void* self);
    void FitCanvas();
    engine::vec2 ToFramebuffer(double cssX, double cssY) const;
    void ShowStoreProblem();

    engine::World& world_;
    engine::BrowserStore& store_;
    std::unique_ptr<FrontEnd> front_;
    WebAudio audio_;
    std::vector<engine::SoundRequest> sounds_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    double cssWidth_ = 1.0;
    double cssHeight_ = 1.0;
    double lastTime_ = 0.0;
    long frames_ = 0;
    long touchId_ = -1;
    bool mouseDown_ = false;
    std::string shownProblem_;
};

} // namespace platform
