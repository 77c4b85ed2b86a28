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
    // Where a car's driver sits (under the car), and how big a customer is drawn there: the
    // cars are built smaller than the people who buy them.
    static constexpr const char* kDriverSeat = "Seats/SeatLeft";
    static constexpr float kRiderScale = 0.55f;
    // A copy of the customer's figure seated in `car` on its driver's seat (the car's own
    // position without one), legs folded, riding with the car until the car is gone. The customer
    // itself is not moved: the ride is the car's, and the record stays where the game keeps it.
    engine::SceneObject* SeatCopyIn(engine::SceneObject& car) const;

    void OnFirstFrame() override;
};
