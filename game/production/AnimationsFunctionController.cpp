/*
 * Forwards a named animation event to the machine found among its parents on the first frame.
 * Without a machine the event does nothing.
 */
#include "game/production/AnimationsFunctionController.h"

#include "engine/core/SceneObject.h"
#include "game/production/MachineController.h"

void AnimationsFunctionController::Describe(engine::Fields<AnimationsFunctionController>& f) {
    f.Method("PressFinished", &AnimationsFunctionController::PressFinished);
}

void AnimationsFunctionController::OnFirstFrame() {
    machineController = Owner().GetComponentInParent<MachineController>();
}

void AnimationsFunctionController::PressFinished() {
    if (MachineController* machine = machineController.Get()) machine->Press_Finished();
}
