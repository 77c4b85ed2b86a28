/*
 * Hands finished parts from a machine's output pile to the player's stack, one for each call. The
 * player's enter makes the first call and the end of each part's jump makes the next, so there is
 * no routine to stop. The chain ends by itself when the pile is empty, the stack has no room or
 * the player has left, and every hand-over updates the pile's grid and the saved counts.
 */
#include "game/production/GetMaterialFromMachine.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/tween/TweenManager.h"
#include "game/core/Events.h"
#include "game/core/TagManager.h"
#include "game/core/UISecondManager.h"
#include "game/player/ItemHandOver.h"
#include "game/player/PlayerStackController.h"
#include "game/player/StackSystem.h"
#include "game/production/MachineController.h"

void GetMaterialFromMachine::Describe(engine::Fields<GetMaterialFromMachine>& f) {
    f.Field("singleMaterial", &GetMaterialFromMachine::singleMaterial)
        .Field("progressTime", &GetMaterialFromMachine::progressTime)
        .Field("getEvent", &GetMaterialFromMachine::getEvent);
    f.State("isInTrigger", &GetMaterialFromMachine::isInTrigger);
}

void GetMaterialFromMachine::OnCreate() {
    addMaterialUI = Owner().GetChild(0);
    if (engine::SceneObject* sign = addMaterialUI.Get()) _addMaterialUIFirstScale = sign->LocalScale();
}

void GetMaterialFromMachine::OnFirstFrame() {
    _machineController = Owner().GetComponentInParent<MachineController>();
}

void GetMaterialFromMachine::PlayerGettingStackMaterials(engine::Ref<PlayerStackController> stack) {
    PlayerStackController* carrier = stack.Get();
    // Destroyed parts at the end are discarded so that back() below is a live object; those deeper
    // in the pile wait until they become the last.
    while (!singleMaterial.empty() && !singleMaterial.back())
        singleMaterial.pop_back();
    // This test is what ends the chain after an exit: a jump in flight still lands, and its
    // callback then returns here.
    if (!carrier || singleMaterial.empty() || !isInTrigger || !carrier->HasRoom()) return;
    // Checked before the part leaves the pile, so that nothing is lost between the two lists.
    MachineController* machine = _machineController.Get();
    StackSystem* grid = machine ? machine->_stackSystem.Get() : nullptr;
    // Asked for before the part is added, so a player carrying 3 parts gets Slot(3).
    engine::SceneObject* slot = carrier->Slot(carrier->Count());
    if (!grid || !slot) return;

    engine::Ref<engine::SceneObject> part = singleMaterial.back();
    singleMaterial.pop_back();
    // The grid and the save both work from the shortened pile, so they must follow the pop.
    grid->SetTheStackPositonBack(singleMaterial);
    machine->SavePiles();
    // The part may still be in its landing jump onto the pile; the machine's landing work runs.
    ItemHandOver::Take(*part, slot);
    carrier->stackedMaterials.push_back(part);
    carrier->SaveStack();
    Events::MaterialStackedEvent.Invoke();
    if (VoidEvent* e = getEvent.get()) e->Raise();
    engine::World& world = GetWorld();
    const engine::Ref<GetMaterialFromMachine> self(this);
    // The callback holds references instead of raw pointers, since the zone or the carrier may be
    // destroyed during the jump. The local target makes the part follow a walking player.
    world.Tweens().LocalJump(part, engine::vec3(0.0f), 0.5f, 1, progressTime).OnComplete([self, stack] {
        if (GetMaterialFromMachine* zone = self.Get()) zone->PlayerGettingStackMaterials(stack);
    });
    world.Tweens().LocalRotation(part, engine::vec3(0.0f), 0.3f);
}

void GetMaterialFromMachine::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& o = other.Owner();
    if (!o.CompareTag(TagManager::PLAYER_TAG)) return;
    // Must come before the first hand-over, which does nothing while the flag is false.
    isInTrigger = true;
    if (auto* stack = o.GetComponent<PlayerStackController>()) PlayerGettingStackMaterials(stack);
    if (UISecondManager* hub = UISecondManager::instance())
        hub->PopUpUI(addMaterialUI.Get(), true, _addMaterialUIFirstScale);
}

void GetMaterialFromMachine::OnTriggerExit(engine::Collider& other) {
    engine::SceneObject& o = other.Owner();
    if (!o.CompareTag(TagManager::PLAYER_TAG)) return;
    if (UISecondManager* hub = UISecondManager::instance())
        hub->PopUpUI(addMaterialUI.Get(), false, _addMaterialUIFirstScale);
    isInTrigger = false;
}
