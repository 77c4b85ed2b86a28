#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "game/core/CarType.h"

namespace engine {
class NavAgent;
class SceneObject;
} // namespace engine

class CarController;
class CarBoughtController;

// A painted car's way from the rail to its buyer. Every 2 s a ready car looks for a free parking
// place; when it finds one it frees the paint place, drives there on its navigation agent and has
// the cash desk make its customer (now and then a test customer, once test drives are unlocked).
// Parked, it turns to a heading of 230° and waits for its buyer; sold, it drives to the exit and
// is removed 12 s later.
class CarGoParking : public engine::Component {
public:
    static constexpr float kSearchPeriod = 2.0f;
    static constexpr float kParkedHeading = 230.0f;
    static constexpr float kRemoveDelay = 12.0f;
    static constexpr int kTestCustomerChanceInTen = 4;

    engine::Ref<engine::SceneObject> target;
    engine::Ref<engine::NavAgent> agent;
    int carID = 0;
    bool isCarReady = false;
    bool isAlreadyGone = false;
    engine::Ref<CarController> carController;
    engine::Ref<CarBoughtController> carBoughtController;
    bool isMoving = false;
    CarType carType = CarType::car1;
    // Whether the parking place this car took is still held by it; freeing happens once, at the
    // sale or, for a buyer that reached the car before it had parked, at the departure.
    bool holdsParkingPlace = false;
    bool isLeaving = false;

    static void Describe(engine::Fields<CarGoParking>& f);

    void GoToTarget();
    void CarStartMoving();
    void CreateCustomerForCar();
    void CarGoThisPositin(engine::Ref<engine::SceneObject> destination);
    // Gives the parking place back (once; nothing when it was given back already).
    void FreeParkingPlace();

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnAfterFrame() override;

private:
    void Parked();
    void SpinWheels(bool spinning);
};
