#pragma once

#include "engine/anim/StateBehaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class NavAgent;
}

class AIController;
class AIStakeController;

// The loaded worker walks into its machine's input zone, whose trigger takes its load, and turns
// back for more once it stands at the zone. A machine without room sends it back to idle with
// whatever it carries, and so does having nothing to bring.
class AIGoesToMachineState : public engine::StateBehaviour {
public:
    // How near the input zone counts as having arrived.
    static constexpr float kArrivalDistance = 0.5f;

    engine::Ref<AIController> aIController;
    engine::Ref<AIStakeController> aIStakeController;
    engine::Ref<engine::NavAgent> agent;

    void OnStateEnter(engine::Animator& animator) override;
    void OnStateUpdate(engine::Animator& animator) override;
};
