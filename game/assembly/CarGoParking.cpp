/*
 * Takes a finished car to a parking place and later away. Once isCarReady is set, a repeating
 * search claims the first free place, starts the drive and orders a customer; OnAfterFrame watches
 * for the arrival, and Parked then opens the buy trigger. holdsParkingPlace and carID tie the car
 * to its place until the sale or the departure frees it.
 */
#include "game/assembly/CarGoParking.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/store/ProgressStore.h"
#include "game/assembly/CarBoughtController.h"
#include "game/assembly/CarController.h"
#include "game/assembly/CarParkingPlaceController.h"
#include "game/assembly/RailController.h"
#include "game/player/RotateAround.h"
#include "game/sales/CashDeskController.h"

namespace {

constexpr const char* kTestCarBoughtKey = "TestCarBought";

} // namespace

void CarGoParking::Describe(engine::Fields<CarGoParking>& f) {
    f.State("target", &CarGoParking::target)
        .State("carID", &CarGoParking::carID)
        .State("isCarReady", &CarGoParking::isCarReady)
        .State("isAlreadyGone", &CarGoParking::isAlreadyGone)
        .State("isMoving", &CarGoParking::isMoving)
        .Field("carType", &CarGoParking::carType)
        .EnumNames(CarTypeNames())
        .State("holdsParkingPlace", &CarGoParking::holdsParkingPlace)
        .State("isLeaving", &CarGoParking::isLeaving);
}

void CarGoParking::OnCreate() {
    agent = Owner().GetComponent<engine::NavAgent>();
    carController = Owner().GetComponent<CarController>();
    carBoughtController = Owner().GetComponentInChildren<CarBoughtController>(true);
}

void CarGoParking::OnFirstFrame() {
    InvokeRepeating([this] { GoToTarget(); }, 0.0f, kSearchPeriod);
}

void CarGoParking::GoToTarget() {
    if (isAlreadyGone || !isCarReady) return;
    CarParkingPlaceController* parking = CarParkingPlaceController::instance();
    if (!parking) return;
    for (CarParkingPlaces& place : parking->carParkingPlaces) {
        if (!place.isEmpty) continue;
        // The paint place is given up only once a parking place is found, so a car with nowhere to
        // go keeps it occupied and tries again at the next search.
        if (CarController* car = carController.Get())
            if (RailController* rail = car->railController.Get())
                if (RailPlaces* paint = rail->Place(RailController::kPaintPlace)) paint->isEmpty = true;
        carID = place.car_id;
        place.isEmpty = false;
        holdsParkingPlace = true;
        target = place.parkingPos;
        isAlreadyGone = true;
        CarStartMoving();
        return;
    }
}

void CarGoParking::CarStartMoving() {
    engine::NavAgent* nav = agent.Get();
    engine::SceneObject* spot = target.Get();
    if (!nav || !spot) return;
    nav->SetEnabled(true);
    isMoving = true;
    nav->SetDestination(spot->Position());
    CreateCustomerForCar();
}

void CarGoParking::CreateCustomerForCar() {
    CashDeskController* desk = CashDeskController::instance();
    // Leaving before the store is touched keeps the guaranteed test customer for a later car.
    if (!desk) return;
    engine::World& world = GetWorld();
    engine::ProgressStore& store = world.Store();
    bool test = false;
    // Without the key the customer is a regular one. A stored value below 2 gives a test customer
    // for certain and is raised to 2, so later cars draw by chance: a limit of 3 would let draws
    // 0, 1 and 2 through.
    if (store.HasKey(kTestCarBoughtKey)) {
        if (store.GetInt(kTestCarBoughtKey) < 2) {
            test = true;
            store.SetInt(kTestCarBoughtKey, 2);
        } else {
            test = world.random.Range(0, 10) < kTestCustomerChanceInTen;
        }
    }
    if (test)
        desk->CreateCustomerForTestDriver(engine::Ref<engine::SceneObject>(&Owner()), carType);
    else
        desk->CreateCustomer(carType, Owner());
}

void CarGoParking::OnAfterFrame() {
    if (!isMoving) return;
    const engine::NavAgent* nav = agent.Get();
    if (!nav) return;
    // The distance says nothing while the path is still being computed, so that is tested first.
    // Being within stoppingDistance is not enough either: a car that still has a path must also
    // have come to a standstill.
    const bool arrived = !nav->PathPending() && nav->RemainingDistance() <= nav->stoppingDistance &&
                         (!nav->HasPath() || nav->Velocity() == engine::vec3(0.0f));
    if (arrived) Parked();
}

void CarGoParking::Parked() {
    isMoving = false;
    if (CarBoughtController* trigger = carBoughtController.Get()) trigger->isCarBuyable = true;
    if (engine::NavAgent* nav = agent.Get()) nav->SetEnabled(false);
    Owner().SetEulerAngles(engine::vec3(0.0f, kParkedHeading, 0.0f));
    SpinWheels(false);
}

void CarGoParking::SpinWheels(bool spinning) {
    CarController* car = carController.Get();
    if (!car) return;
    for (const auto& wheel : car->tireObjects)
        if (engine::SceneObject* w = wheel.Get())
            if (auto* spin = w->GetComponent<RotateAround>()) spin->SetEnabled(spinning);
}

void CarGoParking::FreeParkingPlace() {
    // The flag makes a second call harmless. If this car frees place 2 at its sale and another car
    // claims it, the call from CarGoThisPositin must not mark place 2 empty again.
    if (!holdsParkingPlace) return;
    holdsParkingPlace = false;
    if (CarParkingPlaceController* parking = CarParkingPlaceController::instance())
        if (CarParkingPlaces* place = parking->Place(carID)) place->isEmpty = true;
}

void CarGoParking::CarGoThisPositin(engine::Ref<engine::SceneObject> destination) {
    // A buyer can reach the car before it has parked (and before its buy trigger took the sale):
    // the place it was driving to is given back all the same.
    FreeParkingPlace();
    // Otherwise OnAfterFrame would take the end of this drive for a parking arrival and switch the
    // agent off.
    isMoving = false;
    isLeaving = true;
    if (engine::NavAgent* nav = agent.Get()) {
        nav->SetEnabled(true);
        if (engine::SceneObject* d = destination.Get()) nav->SetDestination(d->Position());
    }
    SpinWheels(true);
    // The delay runs from the departure, not from the arrival, so it has to cover the whole drive.
    GetWorld().Destroy(Owner(), kRemoveDelay);
}
