/*
 * Takes a car at the paint place from the player's arrival to being ready for parking. The first
 * frame hooks this car's listeners onto the shared colour buttons; the player entering the trigger
 * shows the panel with this car's sprites, and a click moves the car from progress_5 to progress_6
 * and starts the PaintCar routine. That routine colours the body one piece at a time and rolls the
 * car forward, and the end of the roll sets isCarReady on CarGoParking. Because several cars can
 * listen to the same buttons, player, isPaintable and the car's progress decide which one answers.
 */
#include "game/assembly/CarPaintController.h"

#include "engine/store/ProgressStore.h"

#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMesh.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Image.h"
#include "game/assembly/CarController.h"
#include "game/assembly/CarGoParking.h"
#include "game/assembly/CarRailController.h"
#include "game/assembly/RailController.h"
#include "game/core/Sounds.h"
#include "game/core/TagManager.h"
#include "game/core/UISecondManager.h"

using engine::Ref;
using engine::SceneObject;
using MaterialPtr = std::shared_ptr<engine::Material>;

namespace {

constexpr const char* kCarBuiltKey = "caruretildi";

SceneObject* PaintPanel() {
    UISecondManager* hub = UISecondManager::instance();
    return hub ? hub->paintOptionsUI.Get() : nullptr;
}

void ShowPaintPanel(bool shown) {
    if (SceneObject* panel = PaintPanel()) panel->SetActive(shown);
}

// Only the one renderer found for the piece changes its material; an empty entry or a piece
// without a renderer is passed over, so a gap in the body list does not stop the painting.
void Paint(SceneObject* piece, const MaterialPtr& material) {
    if (!piece) return;
    if (auto* renderer = piece->GetComponentInChildren<engine::Renderer>(true))
        renderer->SetMaterial(material);
}

engine::Color MainColor(const MaterialPtr& material) {
    return material ? material->GetColor() : engine::Color(1.0f);
}

} // namespace

void CarPaintController::Describe(engine::Fields<CarPaintController>& f) {
    f.Field("carLastPiece", &CarPaintController::carLastPiece)
        .Field("_firstColor", &CarPaintController::_firstColor)
        .Field("_secondColor", &CarPaintController::_secondColor)
        .Field("_thirdColor", &CarPaintController::_thirdColor)
        .Field("_firstColorParticle", &CarPaintController::_firstColorParticle)
        .Field("_secondColorParticle", &CarPaintController::_secondColorParticle)
        .Field("_thirdColorParticle", &CarPaintController::_thirdColorParticle)
        .Field("ui_Images", &CarPaintController::ui_Images)
        .Field("BubbleJigglyParticleEffect", &CarPaintController::BubbleJigglyParticleEffect);
    f.State("carGoParking", &CarPaintController::carGoParking)
        .State("carController", &CarPaintController::carController)
        .State("isAlreadyDone", &CarPaintController::isAlreadyDone)
        .State("player", &CarPaintController::player)
        .State("_carRailController", &CarPaintController::_carRailController);
    f.Method("ChangeButtonUI", &CarPaintController::ChangeButtonUI);
}

void CarPaintController::OnCreate() {
    _carRailController = Owner().GetComponent<CarRailController>();
}

void CarPaintController::OnFirstFrame() {
    carGoParking = Owner().GetComponent<CarGoParking>();
    carController = Owner().GetComponent<CarController>();
    SceneObject* panel = PaintPanel();
    // The sibling lookups stand above this return, so the triggers still have their car when no
    // panel exists; just the button listeners are left out.
    if (!panel) return;
    const std::array<std::pair<MaterialPtr, MaterialPtr>, 3> choices{{{_firstColor, _firstColorParticle},
                                                                      {_secondColor, _secondColorParticle},
                                                                      {_thirdColor, _thirdColorParticle}}};
    const Ref<CarPaintController> self(this);
    for (int i = 0; i < 3; ++i) {
        // Panel children 0, 1 and 2 stand for the first, second and third colour, so the child
        // order in the scene must match choices. A child without a button leaves its _listening
        // slot empty, which OnDestroy skips.
        SceneObject* child = panel->GetChild(i);
        auto* button = child ? child->GetComponent<engine::Button>() : nullptr;
        if (!button) continue;
        const auto [paint, effect] = choices[static_cast<std::size_t>(i)];
        // Bound to this component as well: a listener never runs for a car that is gone, even
        // if the removal below could not reach its button. The pair is captured by name: the
        // browser build's clang 14 cannot capture a structured binding.
        const auto token = button->AddListener(
            [self, paint = paint, effect = effect] {
                if (CarPaintController* car = self.Get()) car->ColorCarWithColor(paint, effect);
            },
            this);
        // The token is kept with its button because removal needs both, and other cars' listeners
        // on that button must stay.
        _listening[static_cast<std::size_t>(i)] = {Ref<engine::Button>(button), token};
    }
}

void CarPaintController::OnDestroy() {
    for (Listening& l : _listening)
        if (engine::Button* button = l.button.Get()) button->RemoveListener(l.token);
    _listening = {};
}

void CarPaintController::ChangeButtonUI(int index) {
    SceneObject* panel = PaintPanel();
    SceneObject* child = panel ? panel->GetChild(index) : nullptr;
    auto* image = child ? child->GetComponent<engine::Image>() : nullptr;
    // The same index picks the panel child and the sprite, so ui_Images must follow the button
    // order; an index beyond the list keeps the old sprite.
    if (!image || index < 0 || index >= static_cast<int>(ui_Images.size())) return;
    image->SetSprite(ui_Images[static_cast<std::size_t>(index)]);
}

void CarPaintController::OnTriggerEnter(engine::Collider& other) {
    SceneObject& o = other.Owner();
    const CarController* car = carController.Get();
    // The panel opens just for a car waiting for its paint. carController is filled on the first
    // frame, so a trigger before that does nothing either.
    if (isAlreadyDone || !car || car->_currentCarProgress != CarProgress::progress_5 ||
        !o.CompareTag(TagManager::PLAYER_TAG))
        return;
    player = &o;
    // The buttons may still show another car's sprites, so all three are set again before the
    // panel appears.
    ChangeButtonUI(0);
    ChangeButtonUI(1);
    ChangeButtonUI(2);
    ShowPaintPanel(true);
}

void CarPaintController::OnTriggerExit(engine::Collider& other) {
    if (!other.Owner().CompareTag(TagManager::PLAYER_TAG)) return;
    ShowPaintPanel(false);
    // With player empty, ColorCarWithColor returns at once, so a later click does not paint this
    // car.
    player.Reset();
}

void CarPaintController::ColorCarWithColor(MaterialPtr material, MaterialPtr paintingClrParticle) {
    // A click reaches the listener of each car hooked to that button; only a car with the player
    // at it goes on.
    if (!player) return;
    CarController* car = carController.Get();
    // CarRailController::Arrived sets isPaintable, so a car at progress_5 that is still sliding to
    // the paint place refuses the click.
    if (!car || !car->isPaintable || car->_currentCarProgress != CarProgress::progress_5) return;
    // The stage moves on before the routine starts, so a second click fails the test above and
    // cannot start another PaintCar.
    car->_currentCarProgress = CarProgress::progress_6;
    StartRoutine(PaintCar(std::move(material), std::move(paintingClrParticle)));
    ShowPaintPanel(false);
    isAlreadyDone = true;
}

// The materials come by value because the routine outlives the click that started it. With 12 body
// pieces the steps take about 12 × 0.1 + 0.5 + 0.4 = 2.1 s before the car is ready to park.
engine::Routine CarPaintController::PaintCar(MaterialPtr paintingColorMaterial,
                                             MaterialPtr paintingClrParticle) {
    ParticleColorChanger(paintingClrParticle);
    if (engine::ParticleSystem* bubbles = BubbleJigglyParticleEffect.Get()) bubbles->Play();
    CarController* car = carController.Get();
    RailController* rail = car ? car->railController.Get() : nullptr;
    SceneObject* machine = rail ? rail->paintMachine.Get() : nullptr;
    if (machine) {
        if (auto* anim = machine->GetComponent<engine::Animator>())
            anim->SetBool(TagManager::WALKING_BOOL_ANIM, true);
        if (auto* mesh = machine->GetComponentInChildren<engine::SkinnedMesh>())
            mesh->SetMaterial(1, paintingColorMaterial);
    }
    OpenParticles(paintingClrParticle);
    engine::AudioSource::PlayFrom(*this, Sounds::kSpray);
    const std::size_t pieces = car ? car->bodyWorkObjects.size() : 0;
    for (std::size_t i = 0; i < pieces; ++i) {
        // Each wait gives the world time to change, so the car is looked up again and i is checked
        // against the current list, not just the count taken before the loop.
        car = carController.Get();
        if (!car || i >= car->bodyWorkObjects.size()) co_return;
        Paint(car->bodyWorkObjects[i].Get(), paintingColorMaterial);
        co_await engine::Wait(kPieceTime);
    }
    Paint(carLastPiece.Get(), paintingColorMaterial);
    // The rail pointer from before the loop may be stale after the waits, so it is fetched anew
    // before the machine is stopped.
    car = carController.Get();
    rail = car ? car->railController.Get() : nullptr;
    if (SceneObject* m = rail ? rail->paintMachine.Get() : nullptr)
        if (auto* anim = m->GetComponent<engine::Animator>())
            anim->SetBool(TagManager::WALKING_BOOL_ANIM, false);
    // OpenParticles plays just entry 0, so that is the one to stop.
    if (rail && !rail->particles.empty())
        if (engine::ParticleSystem* spray = rail->particles[0].Get()) spray->Stop();
    if (engine::ParticleSystem* bubbles = BubbleJigglyParticleEffect.Get()) bubbles->Stop();
    // The car leaves the rail's sway chain before it rolls off; this undoes the AddCollider made
    // in RailController::CarCreator.
    if (CarRailController* mover = _carRailController.Get()) mover->RemoveColiider();
    co_await engine::Wait(kRestAfterPaint);

    SceneObject& self = Owner();
    // The tween ends 0.4 s later, when the component may be gone, so the callback holds a Ref and
    // checks it.
    const Ref<CarPaintController> me(this);
    GetWorld()
        .Tweens()
        .Position(Ref<SceneObject>(&self), self.Position() + self.Forward() * kRollDistance, kRollTime)
        .OnComplete([me] {
            CarPaintController* paint = me.Get();
            if (!paint) return;
            if (UISecondManager* hub = UISecondManager::instance()) {
                if (hub->railPaint) hub->railPaint->Raise();
                // The first car ever finished opens the upgrade stations: its save name is written
                // once and the hub runs its car-built calls now (later loads run them at start).
                engine::ProgressStore& store = paint->GetWorld().Store();
                if (!store.HasKey(kCarBuiltKey)) {
                    store.SetInt(kCarBuiltKey, 1);
                    hub->CarBuildedEventActivate();
                }
            }
            // Set at the end of the roll, so this routine does not hand the car to parking while
            // the tween is still moving it.
            if (CarGoParking* parking = paint->carGoParking.Get()) parking->isCarReady = true;
        });
}

// Switches on entry 0 and gives each entry the paint's colour, or engine::Color(1.0f) when the
// material is null. A car without a rail changes nothing.
void CarPaintController::OpenParticles(const MaterialPtr& colorMaterial) {
    const CarController* car = carController.Get();
    RailController* rail = car ? car->railController.Get() : nullptr;
    if (!rail) return;
    if (!rail->particles.empty())
        if (engine::ParticleSystem* spray = rail->particles[0].Get()) {
            spray->Owner().SetActive(true);
            spray->Play();
        }
    const engine::Color color = MainColor(colorMaterial);
    for (const Ref<engine::ParticleSystem>& entry : rail->particles)
        if (engine::ParticleSystem* fx = entry.Get()) fx->SetStartColor(color);
}

// Colours the bubble effect and its first two children. PaintCar calls this before Play, so the
// effect starts in the new colour.
void CarPaintController::ParticleColorChanger(const MaterialPtr& colorMaterial) {
    engine::ParticleSystem* bubbles = BubbleJigglyParticleEffect.Get();
    if (!bubbles) return;
    const engine::Color color = MainColor(colorMaterial);
    bubbles->SetStartColor(color);
    for (int i = 0; i < 2; ++i)
        if (SceneObject* child = bubbles->Owner().GetChild(i))
            if (auto* fx = child->GetComponent<engine::ParticleSystem>()) fx->SetStartColor(color);
}
