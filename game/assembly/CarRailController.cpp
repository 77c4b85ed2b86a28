/*
 * Moves a car along its rail by polling its stage and reserving places. CarStateChanged turns the
 * stage into a target, MoveTo claims that place and starts a tween, and Arrived opens the work of
 * the place when the tween ends. The isEmpty flags in the rail's list keep the cars apart, so they
 * change before a car moves.
 */
#include "game/assembly/CarRailController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/SwayChain.h"
#include "engine/tween/TweenManager.h"
#include "game/assembly/CarController.h"
#include "game/assembly/RailController.h"

void CarRailController::Describe(engine::Fields<CarRailController>& f) {
    f.Field("SwayChainCollider", &CarRailController::SwayChainCollider);
    f.State("carController", &CarRailController::carController)
        .State("carSwayChain", &CarRailController::carSwayChain)
        .State("_placeIndex", &CarRailController::_placeIndex)
        .State("_isMoving", &CarRailController::_isMoving);
    f.Method("CarStateChanged", &CarRailController::CarStateChanged)
        .Method("RemoveColiider", &CarRailController::RemoveColiider);
}

void CarRailController::OnFirstFrame() {
    carController = Owner().GetComponent<CarController>();
    // Keeps the index when MoveOntoFirstPlace or StandOn has already set one.
    if (_placeIndex < 0) _placeIndex = RailController::kSpawnPlace;
    InvokeRepeating([this] { CarStateChanged(); }, 0.0f, kCheckPeriod);
}

void CarRailController::CarStateChanged() {
    CarController* car = carController.Get();
    RailController* rail = car ? car->railController.Get() : nullptr;
    if (!car || !rail) return;
    // Stage n (progress_1 .. progress_5) is done at place n + 1; a painted car has nowhere to go.
    const int stage = static_cast<int>(car->_currentCarProgress);
    if (car->_currentCarProgress == CarProgress::progress_6) return;
    // A numeric stage of 2 asks for place 3. If that place is held, MoveTo refuses and the next
    // check, 1 s later, tries again.
    MoveTo(*rail, stage + 1);
}

CarController* CarRailController::Build() const {
    if (CarController* car = carController.Get()) return car;
    return Owner().GetComponent<CarController>();
}

bool CarRailController::MoveOntoFirstPlace() {
    CarController* car = Build();
    RailController* rail = car ? car->railController.Get() : nullptr;
    if (!rail) return false;
    return MoveTo(*rail, RailController::kEnginePlace);
}

bool CarRailController::MoveTo(RailController& rail, int target) {
    RailPlaces* place = rail.Place(target);
    // Place 0 cannot be a target, since there is no place at index -1 to free.
    RailPlaces* behind = rail.Place(target - 1);
    engine::SceneObject* at = place ? place->carPositions.Get() : nullptr;
    // A held place (the car's own included) keeps the car where it is.
    if (!place || !behind || !at || !place->isEmpty) return false;
    // The sway collider is switched on at the move to place 2, the first one past the engine
    // place.
    if (target == RailController::kEnginePlace + 1)
        if (engine::Collider* sway = SwayChainCollider.Get()) sway->SetEnabled(true);
    if (CarController* car = Build()) car->SetBoxTrigger(false);
    place->isEmpty = false;
    behind->isEmpty = true;
    _placeIndex = target;
    _isMoving = true;
    engine::Ref<CarRailController> self(this);
    GetWorld()
        .Tweens()
        .Position(engine::Ref<engine::SceneObject>(&Owner()), at->Position(), kMoveTime)
        .OnComplete([self, target] {
            if (CarRailController* mover = self.Get()) mover->Arrived(target);
        });
    return true;
}

void CarRailController::Arrived(int place) {
    _isMoving = false;
    CarController* car = Build();
    if (!car) return;
    switch (place) {
    case 1: car->ProgressStartHandler(); break;
    case 2:
    case 3:
    // The place number is cast straight to FirstSectionItems, so that enum's values 2 to 4 must
    // stay in step with the rail's places.
    case 4: car->OpenPartStation(static_cast<FirstSectionItems>(place)); break;
    case RailController::kPaintPlace:
        // MoveTo switched the trigger off for the slide; it comes back here so that the player's
        // arrival can open the paint panel.
        car->SetBoxTrigger(true);
        car->levelMachine = FirstSectionItems::f_level5;
        car->isPaintable = true;
        break;
    default: break;
    }
}

void CarRailController::RemoveColiider() {
    engine::SwayChain* chain = carSwayChain.Get();
    engine::Collider* collider = SwayChainCollider.Get();
    if (chain && collider) chain->RemoveCollider(*collider);
}
