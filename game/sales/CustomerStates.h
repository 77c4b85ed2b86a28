#pragma once

#include "engine/anim/StateBehaviour.h"
#include "engine/core/Ref.h"

namespace engine {
class Animator;
class NavAgent;
class SceneObject;
} // namespace engine

class CarGoParking;
class CustomerController;

// The customer's behaviour lives in the states of its animation graph: each state below steers
// the customer's agent to one target while it is current and flips a parameter when the customer
// is close enough, which moves the graph on. Distances are straight-line, from the animated object
// to the target; "closer than" is strict.
class CustomerStateBehaviour : public engine::StateBehaviour {
public:
    engine::Ref<engine::SceneObject> target_line;
    engine::Ref<CustomerController> customerController;
    engine::Ref<engine::NavAgent> agent;

protected:
    // Finds the record and the agent on the animated object or its parents; false when missing.
    bool Take(engine::Animator& animator, const char* doing);
    // The distance to target_line (a large number when it is gone).
    float Distance(const engine::Animator& animator) const;
    void Steer();
};

// The queue state: to the customer's queue spot (or, once served as a test customer, to the
// test-drive entrance). Leaving it makes the customer ready to be served.
class AICustomerGoesLine : public CustomerStateBehaviour {
public:
    static constexpr float kClose = 0.55f;
    void OnStateEnter(engine::Animator& animator) override;
    void OnStateUpdate(engine::Animator& animator) override;
    void OnStateExit(engine::Animator& animator) override;
};

// The test-walk state: to a wait point of the test-drive place, or to the demonstration car.
class AICustomerTestWalking : public CustomerStateBehaviour {
public:
    static constexpr float kClose = 0.45f;
    void OnStateEnter(engine::Animator& animator) override;
    void OnStateUpdate(engine::Animator& animator) override;
};

// The follow states after a test drive: idle until the car to buy is farther than 0.75, then
// walking until it is closer than that.
class AICustomerFollowingIdle : public CustomerStateBehaviour {
public:
    static constexpr float kFar = 0.75f;
    void OnStateEnter(engine::Animator& animator) override;
    void OnStateUpdate(engine::Animator& animator) override;
};

class AICustomerFollowingWalking : public CustomerStateBehaviour {
public:
    static constexpr float kClose = 0.75f;
    void OnStateEnter(engine::Animator& animator) override;
    void OnStateUpdate(engine::Animator& animator) override;
};

// The get-in state: to the car's entry point; there the car leaves for the exit and the customer
// is removed 0.1 s later, once.
class AICustomerGoesCar : public CustomerStateBehaviour {
public:
    static constexpr float kClose = 0.55f;
    static constexpr float kRemoveDelay = 0.1f;
    engine::Ref<CarGoParking> carGoParking;
    bool done = false;

    void OnStateEnter(engine::Animator& animator) override;
    void OnStateUpdate(engine::Animator& animator) override;
};
