#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "game/core/SecondSectionItems.h"
#include "game/core/VoidEvent.h"

#include <memory>
#include <vector>

namespace engine {
class SceneObject;
class Collider;
} // namespace engine

class StackSystem;
class MachineController;
class PlayerStackController;
class AIStakeController;

// A worker standing in an input zone, with the drop run its enter started.
struct WorkerInZone {
    engine::Ref<engine::SceneObject> worker;
    engine::RoutineHandle routine;

    static void Describe(engine::Fields<WorkerInZone>& f);
};

// A machine's input zone. A carrier standing in it gives up, top first, every raw material of
// the machine's level, one every 0.12 s, onto the machine's input pile until it leaves, the pile
// is full or it has no matching item left.
class AddMaterialToMachine : public engine::Component {
public:
    using VoidEvent = EventScripts::GameAssets::GameEvents::VoidEvent;

    static constexpr float kStepTime = 0.1f;
    static constexpr float kStepPause = 0.02f;

    SecondSectionItems levelMachine = SecondSectionItems::s_level0;
    engine::Ref<StackSystem> _stackSystem;
    engine::Ref<MachineController> _machineController;
    bool isInTrigger = false;
    bool isInTriggerAI = false;
    // Capacity of the input pile, and of the machine's output pile too.
    int maxConvertedMaterial = 10;
    engine::RoutineHandle DropMaterialCorotine;
    engine::RoutineHandle AI_DropMaterialCorotine;
    // Every worker in the zone with its own run: one worker leaving ends its own run only, and
    // isInTriggerAI stays true while any worker is left.
    std::vector<WorkerInZone> workersInTrigger;
    std::shared_ptr<VoidEvent> addEvent;
    engine::Ref<engine::SceneObject> addMaterialUI;
    engine::vec3 _addMaterialUIFirstScale{1.0f};
    engine::Ref<engine::SceneObject> maxUI;

    static void Describe(engine::Fields<AddMaterialToMachine>& f);

    // The input pile is at capacity (true as well when there is no machine to fill).
    bool CheckIsMax();
    // The same, and the "full" sign shows the answer.
    bool CheckMax();

    engine::Routine PlayerDroppingMaterialsToTheMachine(engine::Ref<PlayerStackController> stack);
    engine::Routine AIDroppingMaterialsToTheMachine(engine::Ref<AIStakeController> stack);

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
    // A zone switched off hears no exits: whoever stands in it is met again by a new enter.
    void OnDeactivate() override;

private:
    bool Accepts(const engine::SceneObject& item) const;
    WorkerInZone* Visit(const engine::SceneObject& worker);
    bool StandsIn(const engine::SceneObject& carrier, bool byPlayer);
    template <class Stack> engine::Routine Dropping(engine::Ref<Stack> stack, bool byPlayer);
};
