#include "tests/game/sales/SalesFixture.h"

#include "engine/core/Random.h"

namespace sales_test {
namespace {

class ParkingTest : public SalesTest {
protected:
    // Keeps cars from finding a place: every place held.
    void HoldAll() {
        for (auto& p : parking->carParkingPlaces) p.isEmpty = false;
    }
    static float Heading(const SceneObject& o) { return o.EulerAngles().y; }
};

TEST_F(ParkingTest, TwoReadyCarsAndOneFreePlaceTheFirstTakesItTheOtherWaits) {
    HoldAll();
    parking->carParkingPlaces[1].isEmpty = true;
    CarGoParking& a = Car(vec3(10.0f, 0.0f, 0.0f), CarType::car1, true, "A");
    CarGoParking& b = Car(vec3(14.0f, 0.0f, 0.0f), CarType::car2, true, "B");
    Frames(1);  // both searches run in this frame
    EXPECT_TRUE(a.isAlreadyGone);
    EXPECT_EQ(a.carID, 1);
    EXPECT_EQ(a.target.Get(), parking->carParkingPlaces[1].parkingPos.Get());
    EXPECT_FALSE(parking->carParkingPlaces[1].isEmpty);
    EXPECT_FALSE(b.isAlreadyGone);
    EXPECT_EQ(desk->customers.size(), 1u) << "a customer is made as the car sets off";
    // The other keeps trying every 2 s and takes the place once it is free again.
    parking->carParkingPlaces[2].isEmpty = true;
    Seconds(1.9f);
    EXPECT_FALSE(b.isAlreadyGone);
    Seconds(0.2f);
    EXPECT_TRUE(b.isAlreadyGone);
    EXPECT_EQ(b.carID, 2);
}

TEST_F(ParkingTest, AParkedCarTurnsTo230WhateverItsApproachAndStopsItsWheels) {
    for (const vec3 from : {vec3(12.0f, 0.0f, 20.0f), vec3(-12.0f, 0.0f, 2.0f)}) {
        for (auto& p : parking->carParkingPlaces) p.isEmpty = true;
        CarGoParking& car = Car(from, CarType::car1, true, "Car");
        Frames(1);
        ASSERT_TRUE(car.isMoving);
        EXPECT_TRUE(car.agent->IsEnabled());
        ASSERT_TRUE(RunUntil([&] { return !car.isMoving; }, 15.0f));
        EXPECT_NEAR(Heading(car.Owner()), 230.0f, 0.01f);
        EXPECT_FALSE(car.agent->IsEnabled());
        EXPECT_TRUE(car.carBoughtController->isCarBuyable);
        EXPECT_LT(glm::length(car.Owner().Position() - car.target->Position()), 0.3f);
        for (const auto& w : car.carController->tireObjects) EXPECT_FALSE(w->GetComponent<RotateAround>()->IsEnabled());
        world.Destroy(car.Owner());
        Frames(1);
    }
}

TEST_F(ParkingTest, TheFirstCarAfterTheTestUnlockGetsATestCustomerThenFourInTen) {
    world.Store().SetInt("TestCarBought", 1);
    world.random.Seed(77);
    CarGoParking& first = Car(vec3(10.0f, 0.0f, 0.0f), CarType::car1, true, "First");
    first.CreateCustomerForCar();
    ASSERT_EQ(Customers().size(), 1u);
    EXPECT_EQ(Customers()[0]->customerType, CustomerType::test);
    EXPECT_EQ(world.Store().GetInt("TestCarBought"), 2);

    // Later cars: one draw of 0..9 each (then the desk's draw of a character), below 4 is a test.
    engine::Random expected(0);
    expected = world.random;
    int tests = 0;
    int expectedTests = 0;
    for (int i = 0; i < 40; ++i) {
        if (expected.Range(0, 10) < 4) ++expectedTests;
        expected.Range(0, 1);
        first.CreateCustomerForCar();
    }
    for (CustomerController* c : Customers())
        if (c->customerType == CustomerType::test) ++tests;
    EXPECT_EQ(tests - 1, expectedTests);
    EXPECT_GT(expectedTests, 8);
    EXPECT_LT(expectedTests, 24);
    EXPECT_EQ(world.Store().GetInt("TestCarBought"), 2);
}

TEST_F(ParkingTest, WithoutTheTestUnlockEveryCustomerIsNormal) {
    CarGoParking& car = Car(vec3(10.0f, 0.0f, 0.0f), CarType::car1, false);
    for (int i = 0; i < 10; ++i) car.CreateCustomerForCar();
    for (CustomerController* c : Customers()) EXPECT_EQ(c->customerType, CustomerType::normal);
    EXPECT_FALSE(world.Store().HasKey("TestCarBought"));
}

// The whole sale: the car parks, its customer queues, the player serves it, it walks to its car
// and buys it (freeing the place), the car drives to the exit and is gone 12 s later.
TEST_F(ParkingTest, ASoldCarFreesItsPlaceDrivesOffAndIsRemoved) {
    CarGoParking& car = Car(vec3(10.0f, 0.0f, 0.0f), CarType::car3, true);
    const Ref<SceneObject> carRef(&car.Owner());
    Frames(1);
    ASSERT_EQ(Customers().size(), 1u);
    const Ref<SceneObject> customer(&Customers()[0]->Owner());
    EXPECT_EQ(Customers()[0]->carGoParking.Get(), &car);
    ASSERT_TRUE(RunUntil([&] { return !car.isMoving && Customers()[0]->isSellReady; }, 15.0f));
    PlayerStackController& player = Player();
    Frames(1);
    Teleport(player.Owner(), desk->Owner().Position());
    ASSERT_TRUE(RunUntil([&] { return car.carBoughtController->isCarBought; }, 15.0f));
    EXPECT_TRUE(parking->carParkingPlaces[0].isEmpty);
    EXPECT_EQ(raised["carBought"], 1);
    EXPECT_EQ(customer->tag, "Untagged");
    ASSERT_TRUE(RunUntil([&] { return !customer; }, 5.0f)) << "the buyer is removed at the entry point";
    ASSERT_TRUE(carRef);
    EXPECT_TRUE(car.isLeaving);
    // The buyer drives off at the wheel: a copy of its figure sits in the car, legs folded.
    SceneObject* rider = car.Owner().Find("Rider");
    ASSERT_TRUE(rider) << "nobody at the wheel";
    ASSERT_TRUE(rider->GetComponent<engine::Animator>());
    EXPECT_EQ(rider->GetComponent<engine::Animator>()->CurrentStateName(), "Drive");
    const vec3 seatedAt = car.Owner().InverseTransformPoint(rider->Position());
    for (const auto& w : car.carController->tireObjects) EXPECT_TRUE(w->GetComponent<RotateAround>()->IsEnabled());
    Seconds(11.5f);
    EXPECT_TRUE(carRef);
    ASSERT_EQ(car.Owner().Find("Rider"), rider);
    EXPECT_LT(glm::distance(car.Owner().InverseTransformPoint(rider->Position()), seatedAt), 1e-3f)
        << "the rider rides with the car";
    Seconds(0.7f);
    EXPECT_FALSE(carRef) << "removed 12 s after it set off";
}

TEST_F(ParkingTest, ACustomerBuysItsOwnCarOnly) {
    HoldAll();
    parking->carParkingPlaces[0].isEmpty = true;
    parking->carParkingPlaces[1].isEmpty = true;
    CarGoParking& mine = Car(vec3(10.0f, 0.0f, 0.0f), CarType::car1, true, "Mine");
    Frames(1);
    CarGoParking& other = Car(vec3(14.0f, 0.0f, 0.0f), CarType::car1, true, "Other");
    Frames(1);
    ASSERT_TRUE(RunUntil([&] { return !mine.isMoving && !other.isMoving; }, 15.0f));
    ASSERT_EQ(Customers().size(), 2u);
    CustomerController* buyer = Customers()[0];
    ASSERT_EQ(buyer->carGoParking.Get(), &mine);
    // The first customer is led through the other car's buy trigger: nothing is sold.
    world.Destroy(Customers()[1]->Owner());
    Frames(1);
    buyer->Owner().SetPosition(other.carBoughtController->Owner().Position());
    Frames(3);
    EXPECT_FALSE(other.carBoughtController->isCarBought);
    EXPECT_FALSE(parking->carParkingPlaces[1].isEmpty);
    EXPECT_EQ(raised["carBought"], 0);
    buyer->Owner().SetPosition(mine.carBoughtController->Owner().Position());
    Frames(3);
    EXPECT_TRUE(mine.carBoughtController->isCarBought);
    EXPECT_TRUE(parking->carParkingPlaces[0].isEmpty);
}

TEST_F(ParkingTest, ABuyerThatReachesItsCarBeforeItParkedStillFreesThePlace) {
    CarGoParking& car = Car(vec3(25.0f, 0.0f, -20.0f), CarType::car1, true);
    Frames(1);
    ASSERT_TRUE(car.isMoving);
    ASSERT_FALSE(parking->carParkingPlaces[0].isEmpty);
    // The buyer's get-in state ends at the entry point while the car is still on its way.
    car.CarGoThisPositin(hub->exit);
    EXPECT_TRUE(parking->carParkingPlaces[0].isEmpty);
    EXPECT_FALSE(car.isMoving);
    // Freed once: a later sale frees nothing of another car's.
    parking->carParkingPlaces[0].isEmpty = false;
    car.FreeParkingPlace();
    EXPECT_FALSE(parking->carParkingPlaces[0].isEmpty);
}

} // namespace
} // namespace sales_test
