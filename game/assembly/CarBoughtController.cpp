/*
 * Turns a customer's step into the trigger into a sale. OnTriggerEnter filters by car state, tag
 * and IsCarOf, then CarBought or CarTestBought goes through Sell, which marks the car and frees
 * its place. The gate is isCarBuyable, which CarGoParking sets once the car is parked.
 */
#include "game/assembly/CarBoughtController.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "game/assembly/CarGoParking.h"
#include "game/core/TagManager.h"
#include "game/core/UISecondManager.h"
#include "game/sales/CustomerAnimation.h"
#include "game/sales/CustomerController.h"

void CarBoughtController::Describe(engine::Fields<CarBoughtController>& f) {
    f.State("isCarBuyable", &CarBoughtController::isCarBuyable)
        .State("isCarBought", &CarBoughtController::isCarBought)
        .Field("carEnterPos", &CarBoughtController::carEnterPos);
}

void CarBoughtController::OnFirstFrame() {
    carGoParking = Owner().GetComponentInParent<CarGoParking>();
    agent = Owner().GetComponentInParent<engine::NavAgent>();
}

bool CarBoughtController::IsCarOf(const CustomerController& customer) const {
    const CarGoParking* car = carGoParking.Get();
    if (!car) return false;
    // A test customer is matched by the car object it was sent to, since its carGoParking is
    // filled in by CarTestBought at the sale itself.
    if (customer.customerType == CustomerType::test) return customer.testDriverBuyCarPos.Get() == &car->Owner();
    return customer.carGoParking.Get() == car;
}

void CarBoughtController::OnTriggerEnter(engine::Collider& other) {
    if (!isCarBuyable || isCarBought) return;
    engine::SceneObject& o = other.Owner();
    if (!o.CompareTag(TagManager::CUSTOMER_TAG)) return;
    auto* customer = o.GetComponent<CustomerController>();
    if (!customer || !IsCarOf(*customer)) return;
    if (UISecondManager* hub = UISecondManager::instance())
        if (auto* e = hub->carBoughtEvent.get()) e->Raise();
    if (customer->customerType != CustomerType::test)
        CarBought(o);
    else if (customer->canCustomerBuyTestCar)
        CarTestBought(o);
}

void CarBoughtController::Sell(engine::SceneObject& customer) {
    // Without the customer tag this buyer fails the tag test at every car's trigger, and
    // isCarBought closes this car to others. The agent, switched off while the car was parked,
    // comes back on so the car can drive away.
    customer.tag = "Untagged";
    isCarBought = true;
    if (engine::NavAgent* nav = agent.Get()) nav->SetEnabled(true);
    if (CarGoParking* car = carGoParking.Get()) car->FreeParkingPlace();
}

void CarBoughtController::CarBought(engine::SceneObject& customer) {
    Sell(customer);
}

void CarBoughtController::CarTestBought(engine::SceneObject& customer) {
    Sell(customer);
    auto* record = customer.GetComponent<CustomerController>();
    if (!record) return;
    // The car is named before the trigger fires, so the get-in state always finds it.
    record->playerFollowingPosion = carEnterPos;
    record->carGoParking = carGoParking;
    if (engine::Animator* anim = record->Anim()) anim->SetTrigger(CustomerAnimation::kEnterCar);
}
