#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

#include <vector>

namespace engine {
class SceneObject;
class ParticleSystem;
} // namespace engine

// The player's carry stack. Index 0 of `stackedMaterials` is the bottom item, the last one the
// top; the item at index i always sits on slot i of the active slot list. Stations add and take
// items themselves (AddItem / TakeItem do the common steps); nothing else changes the list.
class PlayerStackController : public engine::Component {
public:
    static PlayerStackController* instance() { return instance_.Get(); }

    std::vector<engine::Ref<engine::SceneObject>> stackedMaterials;
    engine::Ref<engine::SceneObject> stackPos;
    float stackPosHeight = 0.0f;
    std::vector<engine::Ref<engine::SceneObject>> stackTransform;
    std::vector<engine::Ref<engine::SceneObject>> stackTransformPalet;
    std::vector<engine::Ref<engine::SceneObject>> followTransform;
    std::vector<engine::Ref<engine::SceneObject>> followingCustomers;
    int maxStackCountBase = 6;
    int maxStackCountBasePalet = 20;
    engine::Ref<engine::ParticleSystem> particleUpgrade;
    int maxStackCount = 0;
    engine::Ref<engine::SceneObject> palet;
    engine::Ref<engine::SceneObject> backPalet;

    static void Describe(engine::Fields<PlayerStackController>& f);

    void MaxStackCountUpdated();
    // Re-seats every item on the slot of its index and slides it home over 0.1 s.
    void StackPositionHandler();
    // Pulses, then shows the stack-full marker exactly when the stack is full.
    void CheckMax();
    void CheckBackPalet();
    void UpgradedVfxEnable();

    // Pallet mode follows the saved extra carriage; it is read at each use, never cached.
    bool IsPaletMode();
    // The slot list of the current mode.
    const std::vector<engine::Ref<engine::SceneObject>>& ActiveSlots();
    // Slot `index` of the current mode; null past the end of the list.
    engine::SceneObject* Slot(int index);
    int Count() const { return static_cast<int>(stackedMaterials.size()); }
    bool HasRoom() const { return Count() < maxStackCount; }

    // The adding steps of a pickup: while there is room, takes `item` over from its old owner
    // (ItemHandOver::Take: the old owner's tweens end, the item stays where it is) into the next
    // slot, appends it, raises MaterialStackedEvent and jumps it home over
    // `jumpDuration` (height 0.5, one jump) while its rotation settles over 0.3 s. False (and
    // nothing changed) when the stack is full or there is no slot for it.
    bool AddItem(engine::SceneObject& item, float jumpDuration);
    // The taking steps: removes `item` from the list, hands it over to `newParent` (null: to
    // nothing) through ItemHandOver::Take, so that no jump of the stack's goes on moving it, and
    // closes the gap. Raises nothing: the taker raises
    // MaterialStackedEvent when its own rule says so. False when the item is not carried.
    bool TakeItem(engine::SceneObject& item, engine::SceneObject* newParent);

    // What the player carries, bottom first, as the items' names joined by commas: written at
    // every change of the stack, laid back onto the slots on the first frame of the next run.
    static constexpr const char* kCarriedKey = "carriedItems";
    void SaveStack();

    void OnCreate() override;
    void OnActivate() override;
    void OnFirstFrame() override;
    void OnDeactivate() override;
    void OnDestroy() override;

private:
    // The carried items of the save, back on their slots; names without a template in the
    // factory, and items past the capacity, are dropped with a line in the log.
    void RestoreStack();

    static inline engine::Ref<PlayerStackController> instance_;
    // Nothing is written before the saved stack is back.
    bool stackRestored_ = false;
};
