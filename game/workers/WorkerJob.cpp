/*
 * Answers the worker states' questions from the live pile, machine input and stack, and records
 * which state was entered; no answer is kept between calls.
 */
#include "game/workers/WorkerJob.h"

#include "game/player/AIStakeController.h"
#include "game/production/AddMaterialToMachine.h"
#include "game/production/MaterialPlaceController.h"
#include "game/workers/AIController.h"

#include <algorithm>

namespace WorkerJob {

bool MaterialWaiting(const AIController& job) {
    const MaterialPlaceController* place = job.materialPlaceController.Get();
    // Without a material place there is nothing to fetch.
    if (!place) return false;
    // A destroyed item may linger in the pile until the place hands out past it; it is no job.
    return std::any_of(place->singleMaterial.begin(), place->singleMaterial.end(),
                       [](const engine::Ref<engine::SceneObject>& item) { return static_cast<bool>(item); });
}

bool MachineHasRoom(const AIController& job) {
    const engine::SceneObject* zone = job.target_Machine.Get();
    AddMaterialToMachine* input = zone ? zone->GetComponent<AddMaterialToMachine>() : nullptr;
    // A missing zone or input counts as no room, which keeps an idle worker from setting out.
    return input && !input->CheckIsMax();
}

bool Carries(const AIStakeController& stack) {
    return stack.Count() > 0;
}

void Report(AIController& job, const engine::Animator& animator, engine::SceneObject* target) {
    // The name comes from the animator, so one function serves all four states.
    job.state = animator.CurrentStateName();
    job.target = target;
}

} // namespace WorkerJob
