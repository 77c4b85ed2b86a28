#pragma once

#include "engine/anim/StateBehaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class NavAgent;
}

class AIController;
class AIStakeController;

// The worker walks to its pickup spot in the material place; the place's trigger loads it. Once
// it stands at the spot with something on its stack it turns to the machine; with nothing on the
// pile and nothing carried it gives up and walks back to idle.
class AIGoesToTruckState : public engine::StateBehaviour {
public:
    // How near the pickup spot counts as standing on it.
    static constexpr float kArrivalDistance = 0.3f;

    engine::Ref<AIController> aIController;
    engine::Ref<AIStakeController> aIStakeController;
    engine::Ref<engine::NavAgent> agent;

    void OnStateEnter(engine::Animator& animator) override;
    void OnStateUpdate(engine::Animator& animator) override;
};
