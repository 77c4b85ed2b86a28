/*
 * Keeps a rail supplied with cars. A repeating check looks at the spawn place and, when it is
 * free, holds it and starts CarCreator, which builds the car after a delay and ties it to this
 * rail and its sway chain. The car's own CarRailController frees the place again as it moves on.
 */
#include "game/assembly/RailController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SwayChain.h"
#include "game/assembly/CarController.h"
#include "game/assembly/CarRailController.h"

void RailController::Describe(engine::Fields<RailController>& f) {
    f.Field("carObject", &RailController::carObject)
        .Field("railPlaces", &RailController::railPlaces)
        .Field("paintMachine", &RailController::paintMachine)
        .Field("particles", &RailController::particles);
    f.State("_swayChain", &RailController::_swayChain);
}

void RailController::OnCreate() {
    _swayChain = Owner().GetComponentInChildren<engine::SwayChain>();
}

void RailController::OnFirstFrame() {
    InvokeRepeating([this] { CheckOrderOfCars(); }, 0.0f, kSpawnCheckPeriod);
}

engine::SwayChain* RailController::SwayChain() const {
    return _swayChain.Get();
}

// The pointer leads into railPlaces itself, so callers change the real flags; it must not be kept
// across a resize of the vector.
RailPlaces* RailController::Place(int index) {
    if (index < 0 || index >= static_cast<int>(railPlaces.size())) return nullptr;
    return &railPlaces[static_cast<std::size_t>(index)];
}

void RailController::CheckOrderOfCars() {
    RailPlaces* spawn = Place(kSpawnPlace);
    if (!spawn || !spawn->isEmpty) return;
    // Held from now on, so that the next check cannot start a second car for the same place.
    spawn->isEmpty = false;
    StartRoutine(CarCreator());
}

engine::Routine RailController::CarCreator() {
    // With a check every 2 s, a new car comes about 1 to 3 s after the place falls free.
    co_await engine::Wait(kCreationDelay);
    const engine::SceneObject* prefab = carObject.Get();
    RailPlaces* spawn = Place(kSpawnPlace);
    engine::SceneObject* at = spawn ? spawn->carPositions.Get() : nullptr;
    if (!prefab || !at) co_return;
    engine::SceneObject& car =
        GetWorld().Instantiate(*prefab, at->Position(), engine::EulerToQuat(engine::vec3(0.0f, 90.0f, 0.0f)));
    // CarRailController finds its rail through this reference; without it each of its checks
    // returns early and the car stays put.
    if (auto* build = car.GetComponent<CarController>()) build->railController = this;
    auto* mover = car.GetComponent<CarRailController>();
    engine::SwayChain* chain = _swayChain.Get();
    if (mover) {
        // The mover keeps the chain so that RemoveColiider can later undo the AddCollider below.
        mover->carSwayChain = chain;
        if (engine::Collider* collider = mover->SwayChainCollider.Get(); collider && chain)
            chain->AddCollider(*collider);
    }
}
