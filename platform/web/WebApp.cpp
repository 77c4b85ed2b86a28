/*
 * Runs the game in a browser page: Open creates the WebGL context, starts the front end and then
 * registers the input callbacks, and RunFrame advances, sounds and draws one frame per call. Touch
 * and mouse events are scaled from CSS pixels to framebuffer pixels and reach the front end as one
 * pointer, while keys steer or pause. Pausing, hiding the tab and Leave flush the store, and a
 * store problem is shown as a notice on the page. Open must have succeeded before the other calls,
 * as they use the front end unchecked.
 */
#include "platform/web/WebApp.h"

#include "engine/core/World.h"
#include "engine/store/BrowserStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emscripten.h>
#include <nlohmann/json.hpp>

namespace platform {

namespace {

constexpr const char* kCanvas = "#canvas";

// clang-format off
EM_JS(void, factory_show_notice, (const char* text), {
    var notice = document.getElementById("notice");
    if (!notice) return;
    var message = UTF8ToString(text);
    notice.textContent = message;
    notice.style.display = message ? "block" : "none";
});
// clang-format on

bool Direction(const char* code, KeyboardStick::Direction& d) {
    // These codes name physical keys, not letters, so the WASD block keeps its place on other
    // layouts: on a French keyboard "KeyW" is the key marked Z.
    const struct {
        const char* code;
        KeyboardStick::Direction direction;
    } keys[] = {{"ArrowLeft", KeyboardStick::kLeft},   {"KeyA", KeyboardStick::kLeft},
                {"ArrowRight", KeyboardStick::kRight}, {"KeyD", KeyboardStick::kRight},
                {"ArrowUp", KeyboardStick::kUp},       {"KeyW", KeyboardStick::kUp},
                {"ArrowDown", KeyboardStick::kDown},   {"KeyS", KeyboardStick::kDown}};
    for (const auto& k : keys)
        if (std::strcmp(code, k.code) == 0) {
            d = k.direction;
            return true;
        }
    // The direction is left unset here, so a caller may read it only after true.
    return false;
}

} // namespace

WebApp::WebApp(engine::World& world, engine::BrowserStore& store) : world_(world), store_(store) {}

WebApp::~WebApp() {
    // The front end is released first, while the GL context it was set up on still exists.
    if (front_) front_->Release();
    if (context_) emscripten_webgl_destroy_context(context_);
}

bool WebApp::Open(std::string& error) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_TRUE;
    attributes.alpha = EM_FALSE;
    attributes.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    context_ = emscripten_webgl_create_context(kCanvas, &attributes);
    // Emscripten reports a failed creation as zero or a negative code, hence not just a test for
    // zero.
    if (context_ <= 0) {
        error = "this browser cannot give the page a WebGL 2 context";
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    // The front end does not exist yet, so this call sizes only the canvas; RunFrame fits again
    // before it renders and passes the size on.
    FitCanvas();

    front_ = std::make_unique<FrontEnd>(world_);
    FrontEndOptions options;
    options.dataDir = "/data";
    // WebGL 2 is GLES 3.0: the shaders go in as written.
    if (!front_->Init(GlProfile{}, options, error)) return false;
    audio_.Open();

    // Registered only once Init has succeeded, because the handlers use front_ without checking
    // it. Each gets this object as its user data.
    emscripten_set_touchstart_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_TRUE, OnTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_TRUE, OnMouse);
    // Moves and the release are followed outside the canvas too, as a drag off its edge goes on.
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_TRUE, OnKey);
    emscripten_set_visibilitychange_callback(this, EM_TRUE, OnVisibility);
    // Started last, so the time spent loading does not count towards the first frame.
    lastTime_ = emscripten_get_now();
    return true;
}

void WebApp::FitCanvas() {
    double w = 1.0;
    double h = 1.0;
    emscripten_get_element_css_size(kCanvas, &w, &h);
    // Kept at 1 or more because ToFramebuffer divides by both sizes.
    cssWidth_ = std::max(w, 1.0);
    cssHeight_ = std::max(h, 1.0);
    // Drawn at the device's own pixels, so text stays sharp on a phone's dense screen.
    const double ratio = std::clamp(emscripten_get_device_pixel_ratio(), 0.5, 4.0);
    // A canvas 390 CSS pixels wide at ratio 3 gets 1170 pixels; a ratio of 5 is held to 4 and
    // gives 1560.
    const int fw = std::max(1, static_cast<int>(std::lround(cssWidth_ * ratio)));
    const int fh = std::max(1, static_cast<int>(std::lround(cssHeight_ * ratio)));
    int cw = 0;
    int ch = 0;
    emscripten_get_canvas_element_size(kCanvas, &cw, &ch);
    // Setting a canvas size clears its drawing buffer even when the size is the same, so it is set
    // only on a change.
    if (cw != fw || ch != fh) emscripten_set_canvas_element_size(kCanvas, fw, fh);
    if (front_) front_->SetFramebufferSize(glm::ivec2(fw, fh));
}

// Scales by the framebuffer's size over the CSS size: with 1170 pixels across 390 CSS pixels, x =
// 100 becomes 300. The y axis still points down.
engine::vec2 WebApp::ToFramebuffer(double cssX, double cssY) const {
    const glm::ivec2 fb = front_->FramebufferSize();
    return engine::vec2(static_cast<float>(cssX * fb.x / cssWidth_),
                        static_cast<float>(cssY * fb.y / cssHeight_));
}

EM_BOOL WebApp::OnTouch(int type, const EmscriptenTouchEvent* e, void* self) {
    auto& app = *static_cast<WebApp*>(self);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        // The list also holds fingers that did not change in this event; acting on those would
        // repeat their last state.
        if (!t.isChanged) continue;
        const engine::vec2 point = app.ToFramebuffer(t.targetX, t.targetY);
        // One finger drives the game, as on the phone: the first down until it lifts.
        if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
            // A negative id means no finger is held, so a second finger down is ignored until the
            // first one ends.
            if (app.touchId_ >= 0) continue;
            app.touchId_ = t.identifier;
            app.front_->PointerDown(point);
        } else if (t.identifier != app.touchId_) {
            continue;
        } else if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
            app.front_->PointerMove(point);
        } else {
            // End and cancel both free the id for the next finger, but only an end counts as a
            // release; a touch the browser took away goes to PointerCancel.
            app.touchId_ = -1;
            if (type == EMSCRIPTEN_EVENT_TOUCHEND)
                app.front_->PointerUp(point);
            else
                app.front_->PointerCancel();
        }
    }
    // Taken: no scrolling, zooming or the mouse events a browser makes up after a touch.
    return EM_TRUE;
}

EM_BOOL WebApp::OnMouse(int type, const EmscriptenMouseEvent* e, void* self) {
    auto& app = *static_cast<WebApp*>(self);
    // Presses and releases count for the left button only. Moves pass whatever the button field
    // says, as mouseDown_ decides whether they matter.
    if (e->button != 0 && type != EMSCRIPTEN_EVENT_MOUSEMOVE) return EM_FALSE;
    // The canvas fills the page from its top left corner: page and canvas places are the same.
    const engine::vec2 point = app.ToFramebuffer(e->clientX, e->clientY);
    switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
        app.mouseDown_ = true;
        app.front_->PointerDown(point);
        return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
        if (app.mouseDown_) app.front_->PointerMove(point);
        return EM_FALSE;
    case EMSCRIPTEN_EVENT_MOUSEUP:
        // The release is heard from the whole window, so one whose press began outside the canvas
        // is dropped here.
        if (!app.mouseDown_) return EM_FALSE;
        app.mouseDown_ = false;
        app.front_->PointerUp(point);
        return EM_TRUE;
    default: return EM_FALSE;
    }
}

EM_BOOL WebApp::OnKey(int type, const EmscriptenKeyboardEvent* e, void* self) {
    auto& app = *static_cast<WebApp*>(self);
    const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
    KeyboardStick::Direction d;
    // Auto-repeated presses go through as further downs. Answering true keeps the arrow keys from
    // scrolling the page.
    if (Direction(e->code, d)) {
        app.front_->Key(d, down);
        return EM_TRUE;
    }
    // Repeats are left out, or holding Escape would switch the pause on and off.
    if (down && !e->repeat && std::strcmp(e->code, "Escape") == 0) {
        app.Pause(!app.front_->Paused());
        return EM_TRUE;
    }
    return EM_FALSE;
}

EM_BOOL WebApp::OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* self) {
    // A phone may kill a hidden tab without warning: what was earned is written first.
    if (e->hidden) static_cast<WebApp*>(self)->Pause(true);
    return EM_FALSE;
}

// The notice is refreshed at once rather than left to RunFrame, since a hidden tab gets no
// animation frames and a failed flush would otherwise show late.
void WebApp::Pause(bool paused) {
    front_->SetPaused(paused);
    if (paused) store_.Flush();
    ShowStoreProblem();
}

void WebApp::Leave() {
    store_.Flush();
}

void WebApp::ShowStoreProblem() {
    const std::string& problem = store_.Problem();
    // Called every frame, so the page is touched only when the problem's text changes. Once the
    // problem clears, the empty text hides the notice.
    if (problem == shownProblem_) return;
    shownProblem_ = problem;
    const std::string text = problem.empty()
                                 ? std::string()
                                 : "Your progress is not being saved: " + problem + ". Keep this tab open.";
    factory_show_notice(text.c_str());
}

void WebApp::RunFrame() {
    FitCanvas();
    const double now = emscripten_get_now();
    // Limits what one frame can simulate: after a ten-second gap the game advances 0.25 s, and a
    // clock that steps back gives 0.
    const double realSeconds = std::clamp((now - lastTime_) / 1000.0, 0.0, 0.25);
    // The browser presents after this callback returns, at its own pace: the time between two
    // animation frames is what the renderer's speed shows as.
    if (frames_ > 0) front_->FrameShown(now - lastTime_);
    lastTime_ = now;
    front_->Simulate(realSeconds);
    // Taken after Simulate, so that sounds its steps ask for play in this frame and not the next.
    engine::AudioEvents::Of(world_).TakePending(sounds_);
    for (const engine::SoundRequest& r : sounds_)
        audio_.Play(r.cue, r.pitch, r.volume);
    front_->Render();
    // A paused game is silent; unpausing does not replay what was cut off.
    audio_.SetEnabled(front_->ListenerActive() && !front_->Paused());
    ShowStoreProblem();
    ++frames_;
}

// The JSON library reads a braced list of pairs that start with a string as an object and other
// lists as arrays, so "store" becomes an object and "framebuffer" an array such as [1170,2532].
std::string WebApp::StatusJson() const {
    const glm::ivec2 fb = front_->FramebufferSize();
    nlohmann::json status = {
        {"frames", frames_},
        {"steps", world_.time.frameCount},
        {"scene", world_.scenes.ActiveIndex()},
        {"paused", front_->Paused()},
        {"framebuffer", {fb.x, fb.y}},
        {"joystick", {front_->JoystickValue().x, front_->JoystickValue().y}},
        {"store",
         {{"writes", store_.Writes()}, {"pending", store_.Pending()}, {"problem", store_.Problem()}}},
        {"sound", audio_.Enabled()},
    };
    return status.dump();
}

} // namespace platform
