/*
 * Runs the shared frame loop: Simulate turns real time into fixed world steps, Render draws the
 * state those steps left, and FrameShown reports the frame's cost to the shadow switch. Events
 * only alter the pointer, joystick and key objects; StepOnce carries their state into world.input.
 * Render gathers the world into one draw list, which the 3D pass, the particles and the statistics
 * read. Init must succeed before Render draws anything, and FrameShown belongs after Render
 * because it uses that frame's draw list.
 */
#include "platform/sdl/gles/FrontEnd.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UISystem.h"

namespace platform {

using engine::vec2;
using engine::vec4;

namespace {

// Must equal FixedStepClock::kStep: the clock counts steps of that length, so another value here
// would run the game faster or slower than real time.
constexpr float kStepSeconds = 1.0f / 60.0f;

} // namespace

FrontEnd::FrontEnd(engine::World& world) : world_(world) {}

FrontEnd::~FrontEnd() {
    Release();
}

bool FrontEnd::Init(const GlProfile& profile, const FrontEndOptions& options, std::string& error) {
    options_ = options;
    shadowSwitch_.SetMode(options.shadows);
    fonts_ = std::make_unique<FontLibrary>(options.dataDir);
    const std::string fontPath = options.fontPath.empty() ? DefaultFontPath() : options.fontPath;
    if (!fonts_->OpenDefault(fontPath, error)) return false;
    painter_ = std::make_unique<UiPainter>(*fonts_, textures_);
    if (!scene_.Init(profile, error) || !renderer2D_.Init(profile, error)) return false;
    // Set only once everything has loaded, so after a failed first Init Render does nothing.
    initialised_ = true;
    return true;
}

void FrontEnd::Release() {
    if (!initialised_) return;
    scene_.Release();
    renderer2D_.Release();
    textures_.Release();
    initialised_ = false;
}

void FrontEnd::SetFramebufferSize(const glm::ivec2& size) {
    // At least one pixel each way, so that dividing by the size, as the 2D vertex shader does,
    // stays defined for an empty window.
    framebuffer_ = glm::max(size, glm::ivec2(1));
}

bool FrontEnd::PressBelongsToInterface(const vec2& windowPoint) const {
    const vec2 screen = engine::UISystem::WindowToScreen(windowPoint, vec2(framebuffer_));
    // The layout of the last step: what the player saw when pressing.
    const engine::SceneObject* hit = world_.UI().HitTest(screen);
    // Climbs to the ancestors, so a press on a plain child inside a button still counts as the
    // button's.
    for (const engine::SceneObject* o = hit; o; o = o->Parent())
        if (o->GetComponent<engine::Button>() || o->GetComponent<engine::PointerHandler>() ||
            o->GetComponent<engine::Slider>())
            return true;
    return false;
}

void FrontEnd::PointerDown(const vec2& point) {
    if (paused_) {
        // The pause layer covers the game: a tap on it only resumes.
        SetPaused(false);
        // The press never reaches pointer_, so the matching PointerUp finds nothing held and adds
        // no release.
        return;
    }
    pointer_.Press(point);
    // The pointer gets the press either way; only the joystick is held back over a control.
    if (!PressBelongsToInterface(point)) joystick_.Press(point, engine::Canvas::ScaleFor(vec2(framebuffer_)));
}

void FrontEnd::PointerMove(const vec2& point) {
    pointer_.Move(point);
    joystick_.Move(point);
}

void FrontEnd::PointerUp(const vec2& point) {
    pointer_.Release(point);
    joystick_.Release();
}

void FrontEnd::PointerCancel() {
    pointer_.Cancel();
    joystick_.Release();
}

void FrontEnd::Key(KeyboardStick::Direction direction, bool down) {
    keys_.Set(direction, down);
}

void FrontEnd::ReleaseKeys() {
    keys_.ReleaseAll();
}

void FrontEnd::SetPaused(bool paused) {
    // A repeated call must change nothing, or it would drop held input and the clock's banked
    // time.
    if (paused == paused_) return;
    paused_ = paused;
    // Whatever was held when the game stopped is let go: a key released while paused would
    // otherwise stay down for ever.
    PointerCancel();
    ReleaseKeys();
    // The fraction of a step banked before the change is not spent after it.
    clock_.Reset();
}

vec2 FrontEnd::JoystickValue() const {
    const vec2 stick = joystick_.Value();
    // The touch stick wins when off centre; at exactly zero the keys decide, even while a finger
    // rests on it.
    return stick != vec2(0.0f) ? stick : keys_.Value();
}

void FrontEnd::StepOnce() {
    engine::InputState& in = world_.input;
    in.screenSize = vec2(framebuffer_);
    // TakeStep clears the press and release edges, so it is called once per step: if a frame runs
    // three steps, a new press shows in the first alone.
    in.pointer = pointer_.TakeStep();
    // The player's hands win while they are on the stick or the keys, and let go to zero once;
    // otherwise the joystick keeps what was last put there (a script, the autopilot).
    const bool steering = joystick_.Active() || keys_.Value() != vec2(0.0f);
    // A key held in step 10 and up in step 11 still writes in step 11, because steering_ is left
    // from step 10; from step 12 the value is left alone.
    if (steering || steering_) in.joystick = JoystickValue();
    steering_ = steering;
    // Runs after the player's input is written, so whatever the hook puts in world.input is what
    // this step sees.
    if (options_.beforeStep) options_.beforeStep();
    world_.Step(kStepSeconds);
    particleTime_ += kStepSeconds;
}

int FrontEnd::Simulate(double realSeconds) {
    int steps = 0;
    if (!paused_) {
        // Without lockstep, 0.034 s on an empty clock gives two steps and leaves under a
        // millisecond banked; a fast display may get none.
        steps = options_.lockstep ? 1 : clock_.Advance(realSeconds);
        for (int i = 0; i < steps; ++i)
            StepOnce();
    }
    stats_.stepsLastFrame = steps;
    return steps;
}

void FrontEnd::FrameShown(double renderMs) {
    shadowSwitch_.Frame(renderMs, drawList_.shadowCasters);
}

void FrontEnd::Render() {
    if (!initialised_) return;
    const vec2 screen(framebuffer_);
    collector_.Collect(world_, screen, drawList_);
    // Particles move with the simulation's steps, never with the display's rate.
    while (particleTime_ >= kStepSeconds * 0.5f) {
        // The loop's half-step threshold absorbs rounding: three steps summing to slightly under
        // 0.05 s still give three advances.
        particles_.Advance(drawList_.emitters, kStepSeconds);
        particleTime_ -= kStepSeconds;
    }
    // Drops the rounding remainder, positive or negative, before it can build up over many frames.
    particleTime_ = 0.0f;
    particles_.Sprites(false, sprites_);
    if (world_.scenes.ActiveIndex() != shownScene_) {
        // The first frame goes from -1 to a real index, which is not reported as a scene change.
        if (shownScene_ >= 0) shadowSwitch_.SceneChanged();
        shownScene_ = world_.scenes.ActiveIndex();
    }
    scene_.SetShadows(shadowSwitch_.On());
    scene_.Draw(drawList_, sprites_, framebuffer_);

    // Filling order is stacking order, as the 2D pass has no depth test: game UI, UI particles,
    // then overlays.
    batch_.Clear();
    painter_->Paint(world_, screen, drawList_.view.viewProjection, batch_, joystick_.Active());
    // Refills the buffer that held the world sprites, so this must stay after scene_.Draw.
    particles_.Sprites(true, sprites_);
    painter_->PaintParticles(sprites_, batch_);
    DrawOverlays();
    renderer2D_.Draw(batch_, framebuffer_);

    if (++framesRendered_ % 120 == 0) textures_.Prune();
    const auto& cs = drawList_.stats;
    stats_.drawCalls = scene_.Stats().drawCalls + renderer2D_.LastDrawCalls();
    stats_.meshInstances = cs.meshInstances;
    stats_.culled = cs.culled;
    stats_.objectsVisited = cs.objectsVisited;
    stats_.shadows = scene_.Stats().shadows;
    stats_.shadowDrops = shadowSwitch_.Drops();
    stats_.particles = particles_.ParticleCount();
    stats_.glyphs = painter_->Stats().glyphs;
}

void FrontEnd::DrawOverlays() {
    const vec2 screen(framebuffer_);
    const float unit = engine::Canvas::ScaleFor(screen);
    if (joystick_.Active()) {
        const vec2 origin = engine::UISystem::WindowToScreen(joystick_.Origin(), screen);
        const vec2 knob = engine::UISystem::WindowToScreen(joystick_.Knob(), screen);
        const float r = joystick_.RadiusPixels();
        // Later discs cover earlier ones: the dark disc, 8% wider, remains as a rim around the
        // pad, and the knob goes over its own shadow.
        painter_->FillDisc(batch_, origin, r * 1.08f, vec4(0.0f, 0.0f, 0.0f, 0.18f), false);
        painter_->FillDisc(batch_, origin, r, vec4(1.0f, 1.0f, 1.0f, 0.22f), false);
        painter_->FillDisc(batch_, knob + vec2(0.0f, -6.0f * unit), r * 0.46f, vec4(0.0f, 0.0f, 0.0f, 0.25f),
                           true);
        painter_->FillDisc(batch_, knob, r * 0.42f, vec4(1.0f, 1.0f, 1.0f, 0.9f), false);
    }
    if (paused_) {
        painter_->FillRounded(batch_, vec2(0.0f), screen, 0.0f, vec4(0.02f, 0.04f, 0.1f, 0.55f));
        const vec2 half = vec2(420.0f, 190.0f) * unit;
        const vec2 centre = screen * 0.5f;
        // The grey card sits 14 units lower than the white one drawn over it, so only its bottom
        // edge shows.
        painter_->FillRounded(batch_, centre - half + vec2(0, -14 * unit),
                              centre + half + vec2(0, -14 * unit), 60.0f * unit,
                              vec4(0.72f, 0.74f, 0.8f, 1.0f));
        painter_->FillRounded(batch_, centre - half, centre + half, 60.0f * unit, vec4(1.0f));
        // y grows upwards: the title's box spans -10 to 190 units about the centre and the hint's
        // -190 to -50, so they do not overlap.
        painter_->DrawLabel(batch_, "Paused", centre + vec2(-half.x, -10 * unit),
                            centre + vec2(half.x, half.y), 110.0f * unit, vec4(0.13f, 0.16f, 0.26f, 1.0f),
                            engine::TextAlignment::Center);
        painter_->DrawLabel(batch_, "Tap or press Esc to go on", centre - half,
                            centre + vec2(half.x, -50 * unit), 50.0f * unit, vec4(0.35f, 0.38f, 0.48f, 1.0f),
                            engine::TextAlignment::Center);
    }
}

} // namespace platform
