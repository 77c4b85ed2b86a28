#include "game/workers/AIIdleState.h"

#include "engine/nav/NavAgent.h"
#include "game/player/AIStakeController.h"
#include "game/workers/AIController.h"
#include "game/workers/WorkerJob.h"

void AIIdleState::OnStateEnter(engine::Animator& animator) {
    agent = WorkerJob::Find<engine::NavAgent>(animator);
    aIController = WorkerJob::Find<AIController>(animator);
    aIStakeController = WorkerJob::Find<AIStakeController>(animator);
    const engine::quat facing = engine::EulerToQuat(engine::vec3(0.0f, kFacingYaw, 0.0f));
    if (engine::NavAgent* a = agent.Get()) {
        // The walk back ends within a few decimetres of the spot; an agent left to walk them
        // would turn towards its last steps and lose the facing set here.
        a->ResetPath();
        a->Owner().SetRotation(facing);
    }
    if (engine::SceneObject* body = animator.Owner().Parent()) body->SetRotation(facing);
    if (AIController* job = aIController.Get()) WorkerJob::Report(*job, animator, job->target_Idle.Get());
}

void AIIdleState::OnStateUpdate(engine::Animator& animator) {
    AIController* job = aIController.Get();
    const AIStakeController* stack = aIStakeController.Get();
    if (!job || !stack) return;
    if (!WorkerJob::MachineHasRoom(*job)) return;
    const bool carries = WorkerJob::Carries(*stack);
    if (!carries && WorkerJob::MaterialWaiting(*job))
        animator.SetTrigger(WorkerJob::kGoTruck);
    else if (carries)
        animator.SetTrigger(WorkerJob::kGoMachine);
}
