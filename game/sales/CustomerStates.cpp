/*
 * Moves customers along through animation states. On entry a behaviour looks up the customer's
 * record and nav agent through Take and picks a target; on update it compares the distance to that
 * target, then steers on or sets the animator parameter that leads to the next state.
 * CustomerController is the shared link: its target and playerFollowingPosion say where to go, and
 * isSellReady tells the cash desk that the customer can be served. The last behaviour puts a
 * seated copy in the car, sends the car off and removes the customer.
 */
#include "game/sales/CustomerStates.h"

#include <limits>

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "game/assembly/CarGoParking.h"
#include "game/core/UISecondManager.h"
#include "game/sales/CustomerAnimation.h"
#include "game/sales/CustomerController.h"

// Searches upward because the record sits on the customer's root while the animator may be on a
// child. When it returns false, customerController is empty, which the update methods check before
// acting.
bool CustomerStateBehaviour::Take(engine::Animator& animator, const char* doing) {
    engine::SceneObject& o = animator.Owner();
    customerController = o.GetComponentInParent<CustomerController>();
    agent = o.GetComponentInParent<engine::NavAgent>();
    CustomerController* customer = customerController.Get();
    if (!customer) return false;
    customer->doing = doing;
    return true;
}

float CustomerStateBehaviour::Distance(const engine::Animator& animator) const {
    const engine::SceneObject* t = target_line.Get();
    // A missing target counts as extremely far, so it is not mistaken for an arrival.
    if (!t) return std::numeric_limits<float>::max();
    return glm::length(animator.Owner().Position() - t->Position());
}

void CustomerStateBehaviour::Steer() {
    engine::NavAgent* nav = agent.Get();
    const engine::SceneObject* t = target_line.Get();
    if (nav && t) nav->SetDestination(t->Position());
}

void AICustomerGoesLine::OnStateEnter(engine::Animator& animator) {
    if (!Take(animator, "goes line")) return;
    CustomerController* customer = customerController.Get();
    target_line = customer->target;
    if (customer->customerType == CustomerType::test) customer->ShowTestUI(true);
}

void AICustomerGoesLine::OnStateUpdate(engine::Animator& animator) {
    if (!customerController) return;
    if (Distance(animator) < kClose) animator.SetBool(CustomerAnimation::kGoingLine, false);
    Steer();
}

void AICustomerGoesLine::OnStateExit(engine::Animator&) {
    CustomerController* customer = customerController.Get();
    if (!customer) return;
    if (customer->customerType == CustomerType::test) customer->ShowTestUI(true);
    // Serve refuses a customer until this is set, so nobody pays while still walking to the queue.
    // A test customer sets it again after the walk to the test place, when it has already left the
    // desk's list.
    customer->isSellReady = true;
    customer->doing = "waiting";
}

void AICustomerTestWalking::OnStateEnter(engine::Animator& animator) {
    if (!Take(animator, "test walking")) return;
    CustomerController* customer = customerController.Get();
    target_line = customer->playerFollowingPosion;
    customer->ShowTestUI(false);
}

void AICustomerTestWalking::OnStateUpdate(engine::Animator& animator) {
    if (!customerController) return;
    // The target may change while the state runs (the wait point, then the demonstration car).
    target_line = customerController->playerFollowingPosion;
    if (Distance(animator) < kClose) animator.SetBool(CustomerAnimation::kTestWalk, false);
    Steer();
}

void AICustomerFollowingIdle::OnStateEnter(engine::Animator& animator) {
    if (Take(animator, "following")) target_line = customerController->playerFollowingPosion;
}

void AICustomerFollowingIdle::OnStateUpdate(engine::Animator& animator) {
    // Walking starts beyond kFar here and ends within kClose in AICustomerFollowingWalking, so
    // kFar must not be below kClose, or the two states would keep swapping.
    if (customerController && Distance(animator) > kFar) animator.SetBool(CustomerAnimation::kWalking, true);
}

void AICustomerFollowingWalking::OnStateEnter(engine::Animator& animator) {
    // The target is read on entry only, unlike in AICustomerTestWalking, so a change made during
    // the walk counts from the next follow state.
    if (Take(animator, "following")) target_line = customerController->playerFollowingPosion;
}

void AICustomerFollowingWalking::OnStateUpdate(engine::Animator& animator) {
    if (!customerController) return;
    if (Distance(animator) < kClose) animator.SetBool(CustomerAnimation::kWalking, false);
    Steer();
}

void AICustomerGoesCar::OnStateEnter(engine::Animator& animator) {
    done = false;
    if (!Take(animator, "goes car")) return;
    CustomerController* customer = customerController.Get();
    carGoParking = customer->carGoParking;
    target_line = customer->playerFollowingPosion;
}

void AICustomerGoesCar::OnStateUpdate(engine::Animator& animator) {
    if (done || !customerController) return;
    // A customer whose car is not named yet has nowhere to go: it waits rather than leave alone.
    if (!carGoParking) {
        carGoParking = customerController->carGoParking;
        // Reread together with the car, because CreateCustomer fills both fields from the same car
        // object.
        target_line = customerController->playerFollowingPosion;
        if (!carGoParking) return;
    }
    if (Distance(animator) < kClose) {
        // The customer outlives its arrival by kRemoveDelay and updates can go on meanwhile; this
        // flag prevents a second seated copy and a second departure.
        done = true;
        if (CarGoParking* car = carGoParking.Get()) {
            // The buyer drives off in it, seen at the wheel.
            customerController->SeatCopyIn(car->Owner());
            if (UISecondManager* hub = UISecondManager::instance()) car->CarGoThisPositin(hub->exit);
        }
        engine::SceneObject& animated = animator.Owner();
        // The figure's parent is destroyed so that the record and agent on it go too; a figure
        // without a parent is destroyed itself.
        engine::SceneObject& root = animated.Parent() ? *animated.Parent() : animated;
        customerController->doing = "driving away";
        animator.GetWorld().Destroy(root, kRemoveDelay);
        return;
    }
    Steer();
}
