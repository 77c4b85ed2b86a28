#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

#include <vector>

namespace engine {
class SceneObject;
}

// A hired worker's carry stack: the player's rules without the pallet, the marker or the pulse.
class AIStakeController : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> stackedMaterials;
    engine::Ref<engine::SceneObject> stackPos;
    float stackPosHeight = 0.0f;
    std::vector<engine::Ref<engine::SceneObject>> stackTransform;
    int maxStackCountBase = 1;
    int maxStackCount = 0;

    static void Describe(engine::Fields<AIStakeController>& f);

    void MaxStackCountUpdated();
    void StackPositionHandler();

    // Slot `index`; null past the end of the list.
    engine::SceneObject* Slot(int index) const;
    int Count() const { return static_cast<int>(stackedMaterials.size()); }
    bool HasRoom() const { return Count() < maxStackCount; }

    // As PlayerStackController::AddItem, without the event.
    bool AddItem(engine::SceneObject& item, float jumpDuration);
    // As PlayerStackController::TakeItem.
    bool TakeItem(engine::SceneObject& item, engine::SceneObject* newParent);

    void OnFirstFrame() override;
};
