/*
 * Keeps a worker's carried items matched to slots, item i on slot i. AddItem fills the next free
 * slot and TakeItem closes the gap an item leaves, both handing the item over through
 * ItemHandOver. Capacity is the base plus a saved bonus, and is recomputed when
 * MaxStackCountUpdated runs.
 */
#include "game/player/AIStakeController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/store/SavedValue.h"
#include "game/player/ItemHandOver.h"
#include "game/player/StackSlots.h"
#include "game/player/UpgradeCharacterSystem.h"

void AIStakeController::Describe(engine::Fields<AIStakeController>& f) {
    f.Field("stackPos", &AIStakeController::stackPos)
        .Field("stackPosHeight", &AIStakeController::stackPosHeight)
        .Field("stackTransform", &AIStakeController::stackTransform)
        .Field("maxStackCountBase", &AIStakeController::maxStackCountBase);
    f.State("stackedMaterials", &AIStakeController::stackedMaterials)
        .State("maxStackCount", &AIStakeController::maxStackCount);
    f.Method("MaxStackCountUpdated", &AIStakeController::MaxStackCountUpdated)
        .Method("StackPositionHandler", &AIStakeController::StackPositionHandler);
}

void AIStakeController::OnFirstFrame() {
    // Zeroed before the capacity is read, so the worker starts at maxStackCountBase; a bonus saved
    // later counts from the next MaxStackCountUpdated.
    GetWorld().Store().SetInt("maxCollectedAI", 0);
    MaxStackCountUpdated();
}

void AIStakeController::MaxStackCountUpdated() {
    maxStackCount = maxStackCountBase + engine::BoundedSavedInt(GetWorld().Store(), "maxCollectedAI", 0, 0,
                                                                UpgradeCharacterSystem::kMostSavedCarryBonus);
}

void AIStakeController::StackPositionHandler() {
    StackSlots::Reseat(GetWorld(), stackedMaterials, stackTransform);
}

engine::SceneObject* AIStakeController::Slot(int index) const {
    return StackSlots::At(stackTransform, index);
}

bool AIStakeController::AddItem(engine::SceneObject& item, float jumpDuration) {
    if (!HasRoom()) return false;
    // Count before the append is the first free index: with two items on slots 0 and 1, the new
    // one gets slot 2.
    engine::SceneObject* slot = Slot(Count());
    if (!slot) return false;
    // Must precede JumpHome, because Take ends every tween on the item and would end that jump
    // too.
    ItemHandOver::Take(item, slot);
    stackedMaterials.emplace_back(&item);
    StackSlots::JumpHome(GetWorld(), item, jumpDuration);
    return true;
}

bool AIStakeController::TakeItem(engine::SceneObject& item, engine::SceneObject* newParent) {
    if (!StackSlots::Remove(stackedMaterials, item)) return false;
    ItemHandOver::Take(item, newParent);
    StackPositionHandler();
    return true;
}
