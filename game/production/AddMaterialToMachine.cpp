/*
 * Moves matching items from a carrier's stack onto a machine's input pile while the carrier stands
 * in the trigger. An enter starts a routine that copies the stack's order and then, before each
 * item, checks again that the carrier is present and the pile has room; an exit stops it. The
 * player is tracked by one flag and one handle, workers by a record each. The pile itself belongs
 * to MachineController, which is asked to save after every drop, while the landing place comes
 * from the StackSystem on this object.
 */
#include "game/production/AddMaterialToMachine.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/tween/TweenManager.h"
#include "game/core/Events.h"
#include "game/core/TagManager.h"
#include "game/core/UISecondManager.h"
#include "game/player/AIStakeController.h"
#include "game/player/ItemController.h"
#include "game/player/PlayerStackController.h"
#include "game/player/StackSystem.h"
#include "game/production/MachineController.h"
#include "engine/audio/AudioSource.h"
#include "game/core/Sounds.h"

#include <algorithm>
#include <vector>

namespace {

constexpr float kDropJumpHeight = 0.5f;

} // namespace

void AddMaterialToMachine::Describe(engine::Fields<AddMaterialToMachine>& f) {
    f.Field("levelMachine", &AddMaterialToMachine::levelMachine)
        .EnumNames(SecondSectionItemsNames())
        .Field("maxConvertedMaterial", &AddMaterialToMachine::maxConvertedMaterial)
        .Field("addEvent", &AddMaterialToMachine::addEvent)
        .Field("maxUI", &AddMaterialToMachine::maxUI);
    f.State("isInTrigger", &AddMaterialToMachine::isInTrigger)
        .State("isInTriggerAI", &AddMaterialToMachine::isInTriggerAI)
        .State("workersInTrigger", &AddMaterialToMachine::workersInTrigger);
}

void WorkerInZone::Describe(engine::Fields<WorkerInZone>& f) {
    f.Field("worker", &WorkerInZone::worker);
}

void AddMaterialToMachine::OnCreate() {
    // The sign must be the first child. Its scale is read before any contact can pop it up, so
    // each later pop-up is given the original size.
    addMaterialUI = Owner().GetChild(0);
    if (engine::SceneObject* sign = addMaterialUI.Get()) _addMaterialUIFirstScale = sign->LocalScale();
}

void AddMaterialToMachine::OnFirstFrame() {
    _machineController = Owner().GetComponentInParent<MachineController>();
    _stackSystem = Owner().GetComponent<StackSystem>();
}

bool AddMaterialToMachine::CheckIsMax() {
    const MachineController* machine = _machineController.Get();
    if (!machine) return true;
    // Every entry counts, even one whose object has been destroyed, until the machine removes it
    // from the list.
    return static_cast<int>(machine->convertedMaterials.size()) >= maxConvertedMaterial;
}

bool AddMaterialToMachine::CheckMax() {
    const bool full = CheckIsMax();
    if (engine::SceneObject* sign = maxUI.Get()) sign->SetActive(full);
    return full;
}

bool AddMaterialToMachine::Accepts(const engine::SceneObject& item) const {
    const ItemController* data = item.GetComponent<ItemController>();
    if (!data) return false;
    return data->SecondItems() == levelMachine && !item.CompareTag(TagManager::NON_CONVERTABLE);
}

// The pointer leads into the vector, so it is good only until the next push_back, erase or clear.
// Look the visit up again instead of keeping it.
WorkerInZone* AddMaterialToMachine::Visit(const engine::SceneObject& worker) {
    for (WorkerInZone& v : workersInTrigger)
        if (v.worker.Get() == &worker) return &v;
    return nullptr;
}

// A worker is looked up by its own object, so another worker still in the zone does not keep its
// run alive.
bool AddMaterialToMachine::StandsIn(const engine::SceneObject& carrier, bool byPlayer) {
    return byPlayer ? isInTrigger : Visit(carrier) != nullptr;
}

// One run serves both kinds of carrier; byPlayer chooses the presence test and whether the
// player's events are raised. The stack reference is taken by value so that it lives in the
// routine's frame across the waits.
template <class Stack>
engine::Routine AddMaterialToMachine::Dropping(engine::Ref<Stack> stack, bool byPlayer) {
    Stack* carrier = stack.Get();
    if (!carrier) co_return;
    // The run works on the stack as it was when it began, top first; later pickups wait for the
    // next enter.
    std::vector<engine::Ref<engine::SceneObject>> run(carrier->stackedMaterials.rbegin(),
                                                      carrier->stackedMaterials.rend());
    if (run.empty()) co_return;
    for (const engine::Ref<engine::SceneObject>& entry : run) {
        // Looked up again on every pass, because the carrier can be destroyed or leave during the
        // wait.
        carrier = stack.Get();
        if (!carrier || !StandsIn(carrier->Owner(), byPlayer)) co_return;
        // Tested before the item is touched: with a capacity of 10 and 9 on the pile, one more
        // item is taken and the next pass ends the run.
        if (CheckMax()) co_return;
        engine::SceneObject* item = entry.Get();
        // An item of another kind is passed over without a wait, so matching items below it are
        // still reached.
        if (!item || !Accepts(*item)) continue;
        MachineController* machine = _machineController.Get();
        StackSystem* grid = _stackSystem.Get();
        // The landing place is found before the item leaves the stack, so an item is not taken
        // with nowhere to go.
        engine::SceneObject* drop = grid ? grid->materialDropPos.Get() : nullptr;
        if (!machine || !drop) co_return;
        // An item that left the stack since the run began (into a car, the bin) is not the
        // machine's to take.
        if (!carrier->TakeItem(*item, nullptr)) continue;
        // The item joins the pile before its jump starts, so the capacity test and the saved count
        // include it while it is still in the air.
        machine->convertedMaterials.push_back(entry);
        machine->SavePiles();
        engine::AudioSource::PlayFrom(*this, Sounds::kDrop);
        engine::TweenManager& tweens = GetWorld().Tweens();
        tweens.LocalRotation(entry, engine::vec3(0.0f), kStepTime);
        tweens.Jump(entry, drop->Position(), kDropJumpHeight, 1, kStepTime);
        // Called after the drop position has been read for this item, in the same order as when
        // saved piles are laid.
        grid->DropPointHandle();
        if (byPlayer) {
            Events::MaterialStackedEvent.Invoke();
            if (VoidEvent* e = addEvent.get()) e->Raise();
        }
        // The wait outlasts both tweens by kStepPause, so one item has landed before the next one
        // leaves.
        co_await engine::Wait(kStepTime + kStepPause);
    }
}

engine::Routine
AddMaterialToMachine::PlayerDroppingMaterialsToTheMachine(engine::Ref<PlayerStackController> stack) {
    return Dropping(std::move(stack), true);
}

engine::Routine AddMaterialToMachine::AIDroppingMaterialsToTheMachine(engine::Ref<AIStakeController> stack) {
    return Dropping(std::move(stack), false);
}

void AddMaterialToMachine::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& o = other.Owner();
    if (o.CompareTag(TagManager::PLAYER_TAG)) {
        // Set before the run starts, because StandsIn reads it before the first item.
        isInTrigger = true;
        if (auto* stack = o.GetComponent<PlayerStackController>())
            DropMaterialCorotine = StartRoutine(PlayerDroppingMaterialsToTheMachine(stack));
        if (UISecondManager* hub = UISecondManager::instance())
            hub->PopUpUI(addMaterialUI.Get(), true, _addMaterialUIFirstScale);
    } else if (o.CompareTag(TagManager::AI_TAG)) {
        // The visit is recorded before the run starts: the run tests it before its first item.
        if (WorkerInZone* earlier = Visit(o))
            StopRoutine(earlier->routine);
        else
            workersInTrigger.push_back({engine::Ref<engine::SceneObject>(&o), {}});
        isInTriggerAI = true;
        if (auto* stack = o.GetComponent<AIStakeController>()) {
            AI_DropMaterialCorotine = StartRoutine(AIDroppingMaterialsToTheMachine(stack));
            // The handle is kept in this worker's record so that its exit can stop this run alone;
            // AI_DropMaterialCorotine holds just the run started last.
            if (WorkerInZone* visit = Visit(o)) visit->routine = AI_DropMaterialCorotine;
        }
    }
}

void AddMaterialToMachine::OnTriggerExit(engine::Collider& other) {
    engine::SceneObject& o = other.Owner();
    if (o.CompareTag(TagManager::PLAYER_TAG)) {
        if (UISecondManager* hub = UISecondManager::instance())
            hub->PopUpUI(addMaterialUI.Get(), false, _addMaterialUIFirstScale);
        if (DropMaterialCorotine) StopRoutine(DropMaterialCorotine);
        isInTrigger = false;
    } else if (o.CompareTag(TagManager::AI_TAG)) {
        // Only this worker's run ends; workers destroyed without an exit are forgotten too.
        for (auto it = workersInTrigger.begin(); it != workersInTrigger.end();) {
            if (it->worker.Get() == &o || !it->worker) {
                StopRoutine(it->routine);
                it = workersInTrigger.erase(it);
            } else {
                ++it;
            }
        }
        isInTriggerAI = !workersInTrigger.empty();
    }
}

void AddMaterialToMachine::OnDeactivate() {
    // The runs end with the deactivation; the visits are forgotten with them.
    workersInTrigger.clear();
    isInTriggerAI = false;
}
