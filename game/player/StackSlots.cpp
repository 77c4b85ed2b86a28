/*
 * Helpers that keep a list of carried items lined up with a list of slot objects, where item i
 * belongs to slot i. Callers that Remove an item follow with Reseat to close the gap, as the later
 * items have each moved down one index.
 */
#include "game/player/StackSlots.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenManager.h"

namespace StackSlots {

engine::SceneObject* At(const std::vector<engine::Ref<engine::SceneObject>>& slots, int index) {
    if (index < 0 || index >= static_cast<int>(slots.size())) return nullptr;
    return slots[static_cast<std::size_t>(index)].Get();
}

void Reseat(engine::World& world, const std::vector<engine::Ref<engine::SceneObject>>& items,
            const std::vector<engine::Ref<engine::SceneObject>>& slots) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        engine::SceneObject* item = items[i].Get();
        engine::SceneObject* slot = At(slots, static_cast<int>(i));
        // A missing item or slot is passed over without shifting the pairing of the rest.
        if (!item || !slot) continue;
        item->SetParent(slot, true);
        world.Tweens().LocalPosition(items[i], engine::vec3(0.0f), 0.1f);
    }
}

void JumpHome(engine::World& world, engine::SceneObject& item, float duration) {
    // Both tweens aim at local zero, so the item must already be a child of its slot.
    const engine::Ref<engine::SceneObject> ref(&item);
    world.Tweens().LocalRotation(ref, engine::vec3(0.0f), 0.3f);
    world.Tweens().LocalJump(ref, engine::vec3(0.0f), 0.5f, 1, duration);
}

bool Remove(std::vector<engine::Ref<engine::SceneObject>>& items, const engine::SceneObject& item) {
    for (auto it = items.begin(); it != items.end(); ++it)
        if (it->Get() == &item) {
            // Erasing invalidates the iterator, so the loop must end here.
            items.erase(it);
            return true;
        }
    return false;
}

} // namespace StackSlots
