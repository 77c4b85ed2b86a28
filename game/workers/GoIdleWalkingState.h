#pragma once

#include "engine/anim/StateBehaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class NavAgent;
}

class AIController;

// With nothing to do the worker walks back to its idle spot and, once there, becomes idle.
class GoIdleWalkingState : public engine::StateBehaviour {
public:
    // How near the idle spot counts as standing on it.
    static constexpr float kArrivalDistance = 0.35f;

    engine::Ref<AIController> aIController;
    engine::Ref<engine::NavAgent> agent;

    void OnStateEnter(engine::Animator& animator) override;
    void OnStateUpdate(engine::Animator& animator) override;
    void OnStateExit(engine::Animator& animator) override;
};
