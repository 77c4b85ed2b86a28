#include "game/production/TruckController.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenManager.h"
#include "game/core/TagManager.h"
#include "game/core/UISecondManager.h"
#include "game/player/ItemHandOver.h"
#include "game/player/StackSystem.h"
#include "game/production/MaterialPlaceController.h"

namespace {

constexpr float kFirstCheck = 1.0f;
constexpr float kCheckPeriod = 10.0f;

} // namespace

void TruckController::Describe(engine::Fields<TruckController>& f) {
    f.Field("instantiatePos", &TruckController::instantiatePos)
        .Field("materialPrefab", &TruckController::materialPrefab)
        .Field("maxPackageCount", &TruckController::maxPackageCount);
    f.State("isTruckAlreadyMoving", &TruckController::isTruckAlreadyMoving)
        .State("createdPackageCount", &TruckController::createdPackageCount);
}

void TruckController::OnCreate() {
    // Without its package the truck has nothing to deliver; said once, when the scene is built.
    if (!materialPrefab)
        GetWorld().log.Warning("data error: the TruckController on \"" + Owner().name +
                               "\" has no materialPrefab (its package template); it will not deliver");
}

void TruckController::OnFirstFrame() {
    anim = Owner().GetComponentInChildren<engine::Animator>();
    InvokeRepeating([this] { TruckMovement(); }, kFirstCheck, kCheckPeriod);
    _stackSystem = Owner().GetComponent<StackSystem>();
    if (StackSystem* grid = _stackSystem.Get())
        if (engine::SceneObject* drop = grid->materialDropPos.Get())
            _materialPlaceController = drop->GetComponentInParent<MaterialPlaceController>();
}

void TruckController::TruckMovement() {
    MaterialPlaceController* place = _materialPlaceController.Get();
    if (isTruckAlreadyMoving || !place || !materialPrefab) return;
    // Only the level before a delivery counts: a pile one short of the limit gets a whole batch.
    if (static_cast<int>(place->singleMaterial.size()) >= maxPackageCount) return;
    isTruckAlreadyMoving = true;
    const engine::Ref<TruckController> self(this);
    GetWorld()
        .Tweens()
        .Position(&Owner(), Owner().Position() + engine::vec3(kDriveDistance, 0.0f, 0.0f), kDriveDuration)
        .OnComplete([self] {
            TruckController* truck = self.Get();
            if (!truck) return;
            if (engine::Animator* a = truck->anim.Get()) a->SetBool(TagManager::WALKING_BOOL_ANIM, true);
            truck->StartRoutine(truck->DropPackages());
        });
}

engine::Routine TruckController::DropPackages() {
    co_await engine::Wait(kPauseBeforeThrow);
    engine::SceneObject* prefab = materialPrefab.Get();
    engine::SceneObject* from = instantiatePos.Get();
    StackSystem* grid = _stackSystem.Get();
    engine::SceneObject* drop = grid ? grid->materialDropPos.Get() : nullptr;
    if (!prefab || !from || !drop) {
        // The delivery cannot go on; the truck comes home and is ready for the next check.
        TruckGoFirstPlace();
        co_return;
    }
    UISecondManager* hub = UISecondManager::instance();
    engine::SceneObject* parent = hub ? hub->boxParent.Get() : nullptr;
    engine::World& world = GetWorld();
    engine::SceneObject& package =
        world.Instantiate(*prefab, from->Position(), engine::kIdentityRotation, parent);
    const engine::Ref<engine::SceneObject> packageRef(&package);
    world.Tweens().Jump(packageRef, drop->Position(), kThrowHeight, 1, kThrowDuration);
    // The landing is timed by the truck, not by the package's tween, which ends unheard if the
    // package is destroyed in flight: the delivery goes on either way.
    co_await engine::Wait(kThrowDuration);
    PackageLanded(packageRef);
}

void TruckController::PackageLanded(engine::Ref<engine::SceneObject> package) {
    MaterialPlaceController* place = _materialPlaceController.Get();
    StackSystem* grid = _stackSystem.Get();
    engine::SceneObject* drop = grid ? grid->materialDropPos.Get() : nullptr;
    if (!place || !drop) {
        TruckGoFirstPlace();
        return;
    }
    // A package destroyed in flight never reaches the pile, but counts as thrown.
    if (engine::SceneObject* landed = package.Get()) {
        ItemHandOver::Take(*landed, landed->Parent());
        place->singleMaterial.push_back(package);
        // The pile may have shrunk during the flight; the package lands on the cell that is next now.
        landed->SetPosition(drop->Position());
        grid->DropPointHandle();
    }
    createdPackageCount += 1;
    if (createdPackageCount < maxPackageCount)
        StartRoutine(DropPackages());
    else
        TruckGoFirstPlace();
}

void TruckController::TruckGoFirstPlace() {
    if (engine::Animator* a = anim.Get()) a->SetBool(TagManager::WALKING_BOOL_ANIM, false);
    const engine::Ref<TruckController> self(this);
    GetWorld()
        .Tweens()
        .Position(&Owner(), Owner().Position() - engine::vec3(kDriveDistance, 0.0f, 0.0f), kDriveDuration)
        .OnComplete([self] {
            if (TruckController* truck = self.Get()) {
                truck->isTruckAlreadyMoving = false;
                truck->createdPackageCount = 0;
            }
        });
}
