#include "tests/game/sales/SalesFixture.h"

#include "engine/nav/Path.h"
#include "engine/nav/PathFollower.h"

#include <set>
#include "game/assembly/TestDrivePlaceController.h"

namespace sales_test {
namespace {

// The test-drive place at (10, 0, 3) (the desk's test entrance), three wait points beyond it,
// three demonstration cars and a straight route.
class TestDriveTest : public SalesTest {
protected:
    TestDriveTest() {
        SceneObject& o = world.CreateObject("TestDrive");
        o.SetPosition(vec3(10.0f, 0.0f, 3.0f));
        Zone(o);
        auto& p = o.AddComponent<TestDrivePlaceController>();
        for (int i = 0; i < 3; ++i) {
            SceneObject& w = world.CreateObject("Wait" + std::to_string(i));
            w.SetPosition(vec3(13.0f + 1.5f * static_cast<float>(i), 0.0f, 3.0f));
            p.testDriveWaitPoints.emplace_back(&w);
        }
        for (int i = 0; i < 3; ++i) {
            SceneObject& car = world.CreateTemplate("DemoCar" + std::to_string(i));
            car.AddComponent<engine::PathFollower>().speed = 0.0f;
            p.testCars.emplace_back(&car);
        }
        SceneObject& start = world.CreateObject("TestStart");
        start.SetPosition(vec3(16.0f, 0.0f, 8.0f));
        p.testStartPos = &start;
        p.pathCreator = std::make_shared<engine::Path>();
        p.pathCreator->points = {vec3(16.0f, 0.0f, 8.0f), vec3(16.0f, 0.0f, 40.0f)};
        p.testFinished = Channel("testFinished");
        place = &p;
    }

    TestDrivePlaceController* place = nullptr;

    // A test customer for a parked car, walked into the place's trigger.
    CustomerController& Registered(CarGoParking& car) {
        desk->CreateCustomerForTestDriver(Ref<SceneObject>(&car.Owner()), car.carType);
        CustomerController* c = Customers().back();
        desk->customers.clear();
        c->Owner().SetPosition(place->Owner().Position());
        Frames(2);
        return *c;
    }

    int DemoCars() {
        int n = 0;
        for (SceneObject* r : world.Roots())
            if (r->GetComponent<engine::PathFollower>()) ++n;
        return n;
    }
};

TEST_F(TestDriveTest, OneDriveTakesSevenAndAHalfSecondsAndLetsTheCustomerBuy) {
    CarGoParking& car = Car(vec3(-10.0f, 0.0f, -10.0f), CarType::car1, false);
    CustomerController& c = Registered(car);
    ASSERT_EQ(place->test_customers.size(), 1u);
    EXPECT_TRUE(c.isTestFinished);
    EXPECT_EQ(c.playerFollowingPosion.Get(), place->testDriveWaitPoints[0].Get());
    EXPECT_EQ(StateOf(c), "TestWalk");
    EXPECT_FALSE(c.testUI->ActiveSelf());

    // The first check is 1 s after the place's first frame; then the drive's steps.
    ASSERT_TRUE(RunUntil([&] { return place->isTestDriveStart; }, 3.5f));
    const double start = world.time.time;
    EXPECT_EQ(raised["testFinished"], 1);
    EXPECT_TRUE(world.Store().HasKey("testDriveOneTimeCamera"));
    EXPECT_EQ(DemoCars(), 0);
    ASSERT_TRUE(RunUntil([&] { return DemoCars() == 1; }, 2.0f));
    EXPECT_NEAR(world.time.time - start, 1.5, 0.02);
    EXPECT_EQ(c.playerFollowingPosion.Get(), place->drivingCar.Get());
    ASSERT_TRUE(RunUntil([&] { return !c.Owner().ActiveSelf(); }, 2.0f));
    EXPECT_NEAR(world.time.time - start, 3.0, 0.02);
    // The customer rides as a seated copy of its figure in the demonstration car.
    ASSERT_TRUE(place->drivingCar);
    SceneObject* rider = place->drivingCar->Find("Rider");
    ASSERT_TRUE(rider) << "nobody at the wheel";
    Frames(1);
    EXPECT_EQ(rider->GetComponent<engine::Animator>()->CurrentStateName(), "Drive");
    EXPECT_TRUE(rider->ActiveInHierarchy());
    EXPECT_FALSE(c.canCustomerBuyTestCar) << "no sale before the drive ends";
    ASSERT_TRUE(RunUntil([&] { return !place->isTestDriveStart; }, 5.0f));
    EXPECT_NEAR(world.time.time - start, 7.5, 0.02);
    EXPECT_EQ(raised["testFinished"], 2);
    EXPECT_TRUE(c.canCustomerBuyTestCar);
    EXPECT_TRUE(c.Owner().ActiveSelf());
    EXPECT_EQ(c.playerFollowingPosion.Get(), &car.Owner());
    EXPECT_TRUE(place->test_customers.empty());
    // The car drove 4.5 s at 3.2 m/s along the route: the customer is set down where it ended.
    EXPECT_NEAR(glm::length(c.Owner().Position() - vec3(16.0f, 0.0f, 8.0f + 14.4f)), 0.0f, 0.3f);
    Frames(2);
    EXPECT_EQ(DemoCars(), 0);
    EXPECT_EQ(StateOf(c).rfind("Follow", 0), 0u) << StateOf(c);
}

TEST_F(TestDriveTest, ALaterCustomerWaitsAtItsPointAndMovesUpWhenTheDriveEnds) {
    CustomerController& first = Registered(Car(vec3(-10.0f, 0.0f, -10.0f), CarType::car1, false, "A"));
    ASSERT_TRUE(RunUntil([&] { return place->isTestDriveStart; }, 3.5f));
    CustomerController& second = Registered(Car(vec3(-14.0f, 0.0f, -10.0f), CarType::car1, false, "B"));
    EXPECT_EQ(second.playerFollowingPosion.Get(), place->testDriveWaitPoints[1].Get());
    ASSERT_TRUE(RunUntil([&] { return !place->isTestDriveStart; }, 8.0f));
    EXPECT_TRUE(first.canCustomerBuyTestCar);
    EXPECT_FALSE(second.canCustomerBuyTestCar);
    ASSERT_EQ(place->test_customers.size(), 1u);
    EXPECT_NEAR(glm::length(second.Owner().Position() - place->testDriveWaitPoints[0]->Position()), 0.0f, 0.3f);
    // Its own drive starts at a later check.
    ASSERT_TRUE(RunUntil([&] { return place->isTestDriveStart; }, 3.5f));
    // Registered once: walking through the place again changes nothing.
    const std::size_t n = place->test_customers.size();
    first.Owner().SetPosition(kAway);
    Frames(2);
    first.Owner().SetPosition(place->Owner().Position());
    Frames(2);
    EXPECT_EQ(place->test_customers.size(), n);
}

// The test customer's whole way: it cannot buy its parked car before the drive; after it, it
// follows to the car, buys it there and drives it away.
TEST_F(TestDriveTest, AfterItsDriveATestCustomerBuysItsParkedCar) {
    world.Store().SetInt("TestCarBought", 1);
    CarGoParking& car = Car(vec3(-6.0f, 0.0f, 0.0f), CarType::car2, true);
    Frames(1);
    ASSERT_EQ(Customers().size(), 1u);
    CustomerController& c = *Customers()[0];
    ASSERT_EQ(c.customerType, CustomerType::test);
    ASSERT_TRUE(RunUntil([&] { return !car.isMoving && c.isSellReady; }, 15.0f));
    // Before its drive the customer is led through its car's buy trigger: the sale waits.
    const vec3 queued = c.Owner().Position();
    c.Owner().SetPosition(car.carBoughtController->Owner().Position());
    Frames(3);
    EXPECT_EQ(raised["carBought"], 1);
    EXPECT_FALSE(car.carBoughtController->isCarBought);
    c.Owner().SetPosition(queued);
    Frames(3);

    PlayerStackController& player = Player();
    Frames(1);
    Teleport(player.Owner(), desk->Owner().Position());
    ASSERT_TRUE(RunUntil([&] { return place->test_customers.size() == 1u; }, 10.0f)) << StateOf(c);
    Leave(player.Owner());
    ASSERT_TRUE(RunUntil([&] { return c.canCustomerBuyTestCar; }, 15.0f));
    const Ref<SceneObject> customer(&c.Owner());
    ASSERT_TRUE(RunUntil([&] { return car.carBoughtController->isCarBought; }, 20.0f)) << StateOf(c);
    EXPECT_EQ(c.carGoParking.Get(), &car);
    EXPECT_TRUE(parking->carParkingPlaces[0].isEmpty);
    ASSERT_TRUE(RunUntil([&] { return !customer; }, 5.0f));
    EXPECT_TRUE(car.isLeaving);
}

TEST_F(TestDriveTest, TheCameraViewIsShownOnlyOnTheFirstDriveEver) {
    world.Store().SetInt("testDriveOneTimeCamera", 0);
    Registered(Car(vec3(-10.0f, 0.0f, -10.0f), CarType::car1, false));
    ASSERT_TRUE(RunUntil([&] { return place->isTestDriveStart; }, 3.5f));
    EXPECT_EQ(world.Store().GetInt("testDriveOneTimeCamera", -1), 0);
}

TEST_F(TestDriveTest, TheThirdDemonstrationCarWaitsForTheThirdRail) {
    for (const int rail3 : {0, 1}) {
        world.Store().SetInt("rail3", rail3);
        std::set<const SceneObject*> used;
        for (int i = 0; i < 60; ++i) used.insert(place->ChooseTestCar());
        EXPECT_EQ(used.size(), rail3 ? 3u : 2u) << rail3;
        EXPECT_EQ(used.count(place->testCars[2].Get()), rail3 ? 1u : 0u) << rail3;
    }
    // A corrupt flag counts as unlocked, never as an index past the list.
    world.Store().SetInt("rail3", 7);
    for (int i = 0; i < 30; ++i) EXPECT_NE(place->ChooseTestCar(), nullptr);
}

} // namespace
} // namespace sales_test
