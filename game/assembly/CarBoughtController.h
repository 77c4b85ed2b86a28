#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace engine {
class Collider;
class NavAgent;
class SceneObject;
} // namespace engine

class CarGoParking;
class CustomerController;

// The buy trigger of a car (a child of the car). Once the car has parked, the customer made for
// it walks in and buys it: the sale is registered and the parking place is freed. A test customer
// buys only after its test drive. A customer buys its own car and no other: two parked cars side
// by side never swap buyers.
class CarBoughtController : public engine::Component {
public:
    bool isCarBuyable = false;
    bool isCarBought = false;
    engine::Ref<engine::SceneObject> carEnterPos;
    engine::Ref<CarGoParking> carGoParking;
    engine::Ref<engine::NavAgent> agent;

    static void Describe(engine::Fields<CarBoughtController>& f);

    void CarBought(engine::SceneObject& customer);
    void CarTestBought(engine::SceneObject& customer);

    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    // Whether this car is the one the customer was made for.
    bool IsCarOf(const CustomerController& customer) const;
    void Sell(engine::SceneObject& customer);
};
