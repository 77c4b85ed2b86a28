#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "game/core/VoidEvent.h"

#include <memory>
#include <vector>

namespace engine {
class SceneObject;
class Collider;
} // namespace engine

class TruckController;
class PlayerStackController;
class AIStakeController;

// A pile of raw materials on the floor, refilled by the place's truck. Whoever stands in it (the
// player, a worker) gets the top items one at a time onto its carry stack; the pile's grid is the
// truck's StackSystem.
class MaterialPlaceController : public engine::Component {
public:
    using VoidEvent = EventScripts::GameAssets::GameEvents::VoidEvent;

    // The last element is the top item, handed out first.
    std::vector<engine::Ref<engine::SceneObject>> singleMaterial;
    bool isInTrigger = false;
    bool isInTriggerAI = false;
    engine::Ref<TruckController> truckController;
    float timeToStack = 0.0f;
    std::shared_ptr<VoidEvent> _tutEvent;

    static void Describe(engine::Fields<MaterialPlaceController>& f);

    // One item per pass, then a pause of timeToStack; ends for good (until the next enter) as
    // soon as the pile is empty, the stack full or the player gone.
    engine::Routine PlayerGettingStackMaterials(engine::Ref<PlayerStackController> stack);
    // One item, one pause; a worker standing in the place starts one of these every physics step.
    engine::Routine AIGettingStackMaterials(engine::Ref<AIStakeController> stack);

    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerStay(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    // Moves the top item onto a stack, putting the grid's drop position back on
    // the freed cell. False, with nothing taken, when there is no item, no grid or no room.
    template <class Stack> bool HandOutTop(Stack& stack);
};
