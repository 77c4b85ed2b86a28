#pragma once

#include "engine/anim/StateBehaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class NavAgent;
}

class AIController;
class AIStakeController;

// The worker waits at its idle spot, facing the hall, until there is something to carry: it goes
// for material when the place has some, its hands are empty and the machine has room, and
// straight to the machine when it already carries something and the machine has room.
class AIIdleState : public engine::StateBehaviour {
public:
    static constexpr float kFacingYaw = 180.0f;

    engine::Ref<engine::NavAgent> agent;
    engine::Ref<AIController> aIController;
    engine::Ref<AIStakeController> aIStakeController;

    void OnStateEnter(engine::Animator& animator) override;
    void OnStateUpdate(engine::Animator& animator) override;
};
