/*
 * Hands the top items of a floor pile to the player or a worker standing in its trigger. The
 * player's enter starts one routine that takes item after item until a hand-over fails, while a
 * worker's stay reports each start a routine for a single item. Both go through HandOutTop, and
 * both test their flag before taking an item; the exit merely clears that flag and leaves the
 * routine to end by itself.
 */
#include "game/production/MaterialPlaceController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/core/TagManager.h"
#include "game/player/AIStakeController.h"
#include "game/player/PlayerStackController.h"
#include "game/player/StackSystem.h"
#include "game/production/TruckController.h"

namespace {

// The jump of a picked-up item into its slot.
constexpr float kJumpHomeDuration = 0.2f;

} // namespace

void MaterialPlaceController::Describe(engine::Fields<MaterialPlaceController>& f) {
    f.Field("singleMaterial", &MaterialPlaceController::singleMaterial)
        .Field("timeToStack", &MaterialPlaceController::timeToStack)
        .Field("_tutEvent", &MaterialPlaceController::_tutEvent);
    f.State("isInTrigger", &MaterialPlaceController::isInTrigger)
        .State("isInTriggerAI", &MaterialPlaceController::isInTriggerAI);
}

void MaterialPlaceController::OnFirstFrame() {
    // Until this has run there is no truck, hence no grid, and HandOutTop gives nothing out.
    truckController = Owner().GetComponentInChildren<TruckController>();
}

// Serves both carriers, which need only share HasRoom, Count, Slot and AddItem.
template <class Stack> bool MaterialPlaceController::HandOutTop(Stack& stack) {
    // Items destroyed while lying in the pile are dropped from it rather than handed out.
    while (!singleMaterial.empty() && !singleMaterial.back())
        singleMaterial.pop_back();
    // Slot(Count()) is the place the new item would take: with 3 items carried it asks for
    // Slot(3).
    if (singleMaterial.empty() || !stack.HasRoom() || !stack.Slot(stack.Count())) return false;
    // Everything the hand-over needs is checked before the item leaves the pile, so that a
    // place without its truck hands out nothing instead of losing the item between two lists.
    TruckController* truck = truckController.Get();
    StackSystem* grid = truck ? truck->_stackSystem.Get() : nullptr;
    if (!grid) return false;

    // Copied before the pop, which removes the pile's own reference.
    engine::Ref<engine::SceneObject> item = singleMaterial.back();
    singleMaterial.pop_back();
    // Called after the pop so the grid sees the pile without the taken item: a pile of 5 is passed
    // as 4.
    grid->SetTheStackPositonBack(singleMaterial);
    return stack.AddItem(*item, kJumpHomeDuration);
}

engine::Routine
MaterialPlaceController::PlayerGettingStackMaterials(engine::Ref<PlayerStackController> stack) {
    while (true) {
        // Fetched again on every pass, as the carrier can be destroyed during the wait.
        PlayerStackController* carrier = stack.Get();
        if (!carrier || !isInTrigger || !HandOutTop(*carrier)) co_return;
        co_await engine::Wait(timeToStack);
        // Raised once per item after the pause, even if the player has left meanwhile.
        if (VoidEvent* e = _tutEvent.get()) e->Raise();
    }
}

engine::Routine MaterialPlaceController::AIGettingStackMaterials(engine::Ref<AIStakeController> stack) {
    AIStakeController* carrier = stack.Get();
    if (!carrier || !isInTriggerAI || !HandOutTop(*carrier)) co_return;
    co_await engine::Wait(timeToStack);
}

void MaterialPlaceController::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& o = other.Owner();
    if (!o.CompareTag(TagManager::PLAYER_TAG)) return;
    // Set before the routine starts, since the routine ends when it finds the flag false.
    isInTrigger = true;
    if (auto* stack = o.GetComponent<PlayerStackController>())
        StartRoutine(PlayerGettingStackMaterials(stack));
}

// Works on stay and not on enter, so a worker waiting at an empty pile is served once it is
// refilled; the player has to step in again.
void MaterialPlaceController::OnTriggerStay(engine::Collider& other) {
    engine::SceneObject& o = other.Owner();
    if (!o.CompareTag(TagManager::AI_TAG)) return;
    isInTriggerAI = true;
    if (auto* stack = o.GetComponent<AIStakeController>()) StartRoutine(AIGettingStackMaterials(stack));
}

void MaterialPlaceController::OnTriggerExit(engine::Collider& other) {
    engine::SceneObject& o = other.Owner();
    if (o.CompareTag(TagManager::PLAYER_TAG))
        isInTrigger = false;
    else if (o.CompareTag(TagManager::AI_TAG))
        isInTriggerAI = false;
}
