#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "game/core/CustomerType.h"

namespace engine {
class Animator;
class NavAgent;
class SceneObject;
} // namespace engine

class CarGoParking;

// The record of one customer, on the customer's root object (tagged "Customer"). The cash desk
// fills it when it creates the customer; the customer's state behaviours, the test-drive place
// and the car it buys read and change it. Everything but the badge is runtime state: a copy of a
// customer character starts as a fresh customer.
class CustomerController : public engine::Component {
public:
    engine::Ref<engine::SceneObject> target;
    engine::Ref<engine::SceneObject> playerFollowingPosion;
    engine::Ref<CarGoParking> carGoParking;
    CustomerType customerType = CustomerType::normal;
    engine::Ref<engine::SceneObject> testDriverBuyCarPos;
    bool canCustomerBuyTestCar = false;
    engine::Ref<engine::SceneObject> testUI;
    int moneyEarnAmount = 0;
    bool isTestFinished = false;
    bool isSellReady = false;
    // What the customer is doing, for a reader of the world dump: the state behaviour that
    // steers it ("goes line", "test walking", "following", "goes car") and whether it was served.
    std::string doing = "created";
    bool served = false;

    static void Describe(engine::Fields<CustomerController>& f);

    // The customer's animation controller: on its object or a child.
    engine::Animator* Anim() const;
    void ShowTestUI(bool shown);

    void OnFirstFrame() override;
};
