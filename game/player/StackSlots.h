#pragma once

#include "engine/core/Ref.h"

#include <vector>

namespace engine {
class SceneObject;
class World;
} // namespace engine

// What the player's and the workers' carry stacks do alike with their slot lists.
namespace StackSlots {

// Slot `index` of `slots`, or null (past the end, or a slot that is gone).
engine::SceneObject* At(const std::vector<engine::Ref<engine::SceneObject>>& slots, int index);
// Puts item i on slot i (world position kept) and slides it to the slot's origin over 0.1 s.
void Reseat(engine::World& world, const std::vector<engine::Ref<engine::SceneObject>>& items,
            const std::vector<engine::Ref<engine::SceneObject>>& slots);
// The arrival of a picked-up item in its slot: one jump of height 0.5 home, rotation settling.
void JumpHome(engine::World& world, engine::SceneObject& item, float duration);
// Takes `item` out of the list, keeping the order of the others; false when it is not there.
bool Remove(std::vector<engine::Ref<engine::SceneObject>>& items, const engine::SceneObject& item);

} // namespace StackSlots
