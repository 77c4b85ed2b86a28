/*
 * Drives the walk to the pickup spot: components are looked up on entry, then each update checks
 * for work and for arrival with a load, and renews the destination.
 */
#include "game/workers/AIGoesToTruckState.h"

#include "engine/nav/NavAgent.h"
#include "game/player/AIStakeController.h"
#include "game/workers/AIController.h"
#include "game/workers/WorkerJob.h"

void AIGoesToTruckState::OnStateEnter(engine::Animator& animator) {
    aIController = WorkerJob::Find<AIController>(animator);
    aIStakeController = WorkerJob::Find<AIStakeController>(animator);
    agent = WorkerJob::Find<engine::NavAgent>(animator);
    if (AIController* job = aIController.Get()) WorkerJob::Report(*job, animator, job->target_Truck.Get());
}

void AIGoesToTruckState::OnStateUpdate(engine::Animator& animator) {
    const AIController* job = aIController.Get();
    const AIStakeController* stack = aIStakeController.Get();
    engine::NavAgent* walker = agent.Get();
    const engine::SceneObject* spot = job ? job->target_Truck.Get() : nullptr;
    if (!job || !stack || !walker || !spot) return;
    const bool carries = WorkerJob::Carries(*stack);
    // An empty pile does not turn back a worker who already carries something.
    if (!carries && !WorkerJob::MaterialWaiting(*job)) animator.SetTrigger(WorkerJob::kNoJob);
    const engine::vec3 pickup = WorkerJob::Flat(spot->Position());
    // Standing at the spot is not enough: the worker stays until its stack holds an item, so
    // loading has time to happen.
    if (glm::distance(animator.Owner().Position(), pickup) < kArrivalDistance && carries)
        animator.SetBool(WorkerJob::kChangeState, true);
    walker->SetDestination(pickup);
}
