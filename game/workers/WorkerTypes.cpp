/*
 * Makes the worker component and its state behaviours known to the engine by name. The component
 * goes to one registry and the behaviours to another, so a new worker state belongs with the
 * second group.
 */
#include "engine/anim/StateBehaviourRegistry.h"
#include "engine/core/ComponentType.h"
#include "game/GameTypes.h"
#include "game/workers/AIController.h"
#include "game/workers/AIGoesToMachineState.h"
#include "game/workers/AIGoesToTruckState.h"
#include "game/workers/AIIdleState.h"
#include "game/workers/GoIdleWalkingState.h"

void RegisterWorkerGameTypes() {
    engine::TypeRegistry::Instance().Register<AIController>("AIController");
    auto& behaviours = engine::StateBehaviourRegistry::Instance();
    behaviours.Register<AIIdleState>("AIIdleState");
    behaviours.Register<AIGoesToTruckState>("AIGoesToTruckState");
    behaviours.Register<AIGoesToMachineState>("AIGoesToMachineState");
    behaviours.Register<GoIdleWalkingState>("GoIdleWalkingState");
}
