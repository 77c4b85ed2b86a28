/*
 * Walks the worker back to its idle spot and raises goesIdle on arrival; the flag is lowered again
 * on leaving the state.
 */
#include "game/workers/GoIdleWalkingState.h"

#include "engine/nav/NavAgent.h"
#include "game/workers/AIController.h"
#include "game/workers/WorkerJob.h"

void GoIdleWalkingState::OnStateEnter(engine::Animator& animator) {
    aIController = WorkerJob::Find<AIController>(animator);
    agent = WorkerJob::Find<engine::NavAgent>(animator);
    if (AIController* job = aIController.Get()) WorkerJob::Report(*job, animator, job->target_Idle.Get());
}

void GoIdleWalkingState::OnStateUpdate(engine::Animator& animator) {
    const AIController* job = aIController.Get();
    engine::NavAgent* walker = agent.Get();
    const engine::SceneObject* spot = job ? job->target_Idle.Get() : nullptr;
    // The job needs no test of its own, as the spot is null without it.
    if (!walker || !spot) return;
    // Unlike the other two targets the idle spot is taken as it stands, height included.
    if (glm::distance(animator.Owner().Position(), spot->Position()) < kArrivalDistance)
        animator.SetBool(WorkerJob::kGoesIdle, true);
    walker->SetDestination(spot->Position());
}

// A bool parameter keeps its value, so without this reset the next walk would begin with arrival
// already signalled.
void GoIdleWalkingState::OnStateExit(engine::Animator& animator) {
    animator.SetBool(WorkerJob::kGoesIdle, false);
}
