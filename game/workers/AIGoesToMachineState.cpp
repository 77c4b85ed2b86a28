/*
 * Drives the walk to the machine through animator parameters: entry looks up the worker's
 * components, then each update tests for work, room and arrival before renewing the agent's
 * destination.
 */
#include "game/workers/AIGoesToMachineState.h"

#include "engine/nav/NavAgent.h"
#include "game/player/AIStakeController.h"
#include "game/workers/AIController.h"
#include "game/workers/WorkerJob.h"

void AIGoesToMachineState::OnStateEnter(engine::Animator& animator) {
    aIController = WorkerJob::Find<AIController>(animator);
    aIStakeController = WorkerJob::Find<AIStakeController>(animator);
    agent = WorkerJob::Find<engine::NavAgent>(animator);
    if (AIController* job = aIController.Get()) WorkerJob::Report(*job, animator, job->target_Machine.Get());
}

void AIGoesToMachineState::OnStateUpdate(engine::Animator& animator) {
    const AIController* job = aIController.Get();
    const AIStakeController* stack = aIStakeController.Get();
    engine::NavAgent* walker = agent.Get();
    const engine::SceneObject* zone = job ? job->target_Machine.Get() : nullptr;
    // Nothing is steered or signalled unless all three components and the zone are there.
    if (!job || !stack || !walker || !zone) return;
    if (!WorkerJob::Carries(*stack) && !WorkerJob::MaterialWaiting(*job)) {
        animator.SetTrigger(WorkerJob::kNoJob);
        animator.SetBool(WorkerJob::kChangeState, false);
    }
    // A full machine ends the trip even for a loaded worker, and changeState is left as it is.
    if (!WorkerJob::MachineHasRoom(*job)) animator.SetTrigger(WorkerJob::kNoJob);
    // Height counts in this distance, though the destination below is put on the floor.
    if (glm::distance(animator.Owner().Position(), zone->Position()) < kArrivalDistance)
        animator.SetBool(WorkerJob::kChangeState, false);
    walker->SetDestination(WorkerJob::Flat(zone->Position()));
}
