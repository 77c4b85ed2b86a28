/*
 * Tests the queue at the cash desk: customers are created for cars, walk to a spot, become ready,
 * are served by the player or the cashier, pay bills onto the pile and walk on. The tests drive
 * the desk directly and wait with RunUntil, then compare the desk's customer list, the event
 * counts in raised, the bills on the pile and the animator state. Being served takes a customer
 * off the desk's list but not out of the world, so pointers fetched earlier can still be checked.
 */
#include "tests/game/sales/SalesFixture.h"

namespace sales_test {
namespace {

// Customers for cars that stand far from the desk and are not ready to leave the rail.
class CashDeskTest : public SalesTest {
protected:
    // Runs the desk's first frame before a test adds anything, which fixes the moment from which
    // the cashier's checks are counted.
    CashDeskTest() { Frames(1); }

    // Waits until all of them are ready in the same frame. The cars are made with ready false so
    // that they stay put and create no customers of their own. A timeout is only an EXPECT
    // failure, so the list is returned even then.
    std::vector<CustomerController*> ReadyCustomers(int n, CarType type = CarType::car1) {
        for (int i = 0; i < n; ++i) desk->CreateCustomer(type, Car(vec3(-10.0f - 3.0f * i, 0.0f, -10.0f), type, false).Owner());
        EXPECT_TRUE(RunUntil(
            [&] {
                for (CustomerController* c : Customers())
                    if (!c->isSellReady) return false;
                return true;
            },
            6.0f));
        return Customers();
    }
};

TEST_F(CashDeskTest, ACustomerWalksToItsSpotAndBecomesReady) {
    desk->CreateCustomer(CarType::car2, Car(vec3(-10.0f, 0.0f, -10.0f), CarType::car2, false).Owner());
    ASSERT_EQ(desk->customers.size(), 1u);
    CustomerController* c = Customers().at(0);
    EXPECT_EQ(c->target.Get(), desk->customerOrder[0].Get());
    EXPECT_EQ(c->moneyEarnAmount, 3);
    EXPECT_FALSE(c->isSellReady);
    ASSERT_TRUE(RunUntil([&] { return c->isSellReady; }, 4.0f));
    EXPECT_EQ(StateOf(*c), "Waiting");
    EXPECT_LT(glm::length(c->Owner().Position() - desk->customerOrder[0]->Position()), 0.6f);
    // Ready customers stay ready while they wait: only serving takes them off the list.
    Seconds(1.0f);
    EXPECT_TRUE(c->isSellReady);
    EXPECT_EQ(desk->customers.size(), 1u);
}

TEST_F(CashDeskTest, ThePlayerServesOneReadyCustomerEvery021Seconds) {
    auto customers = ReadyCustomers(3, CarType::car3);
    ASSERT_EQ(customers.size(), 3u);
    PlayerStackController& player = Player();
    Frames(1);
    std::vector<std::uint64_t> servedAt;
    Teleport(player.Owner(), desk->Owner().Position());
    for (int i = 0; i < 60 && servedAt.size() < 3; ++i) {
        const std::size_t before = desk->customers.size();
        Frames(1);
        // One stamp for each customer gone, so two served in the same frame would give equal
        // stamps and fail the spacing checks below.
        for (std::size_t k = desk->customers.size(); k < before; ++k) servedAt.push_back(world.time.frameCount);
    }
    ASSERT_EQ(servedAt.size(), 3u);
    // 0.21 s is 12.6 frames: a wait resumes in the first frame at or past it.
    EXPECT_EQ(servedAt[1] - servedAt[0], 13u);
    EXPECT_EQ(servedAt[2] - servedAt[0], 26u);
    EXPECT_EQ(raised["cashDesk"], 3);
    // A car3 buyer pays 4 bills: twelve land on the pile, one every 0.05 s.
    Seconds(1.0f);
    EXPECT_EQ(pile->moneyList.size(), 12u);
    for (CustomerController* c : customers) {
        EXPECT_TRUE(c->served);
        EXPECT_EQ(StateOf(*c), "GoesCar");
    }
}

TEST_F(CashDeskTest, LeavingTheDeskStopsServingAtOnceAndACashierServesOnItsCheck) {
    ReadyCustomers(3);
    PlayerStackController& player = Player();
    Frames(1);
    Teleport(player.Owner(), desk->Owner().Position());
    ASSERT_TRUE(RunUntil([&] { return desk->customers.size() == 2u; }, 1.0f));
    Leave(player.Owner());
    // Nearly five serving intervals of 0.21 s: time enough for both remaining customers if serving
    // had gone on.
    Seconds(1.0f);
    EXPECT_EQ(desk->customers.size(), 2u);
    EXPECT_FALSE(desk->_isInTrigger);

    desk->CashAIBuyed();
    // The cashier looks every 3 s and then serves every ready customer, 0.21 s apart.
    ASSERT_TRUE(RunUntil([&] { return desk->customers.empty(); }, 3.6f));
    EXPECT_EQ(raised["cashDesk"], 3);
}

TEST_F(CashDeskTest, PlayerAndCashierTogetherServeEachCustomerOnce) {
    auto customers = ReadyCustomers(4);
    desk->CashAIBuyed();
    PlayerStackController& player = Player();
    Frames(1);
    // Both passes start together on the cashier's check (2 s after the desk's first frame, then
    // every 3 s): stand at the desk just before it.
    ASSERT_TRUE(RunUntil([&] { return world.time.time > 4.9; }, 6.0f));
    Teleport(player.Owner(), desk->Owner().Position());
    ASSERT_TRUE(RunUntil([&] { return desk->customers.empty(); }, 3.0f));
    Seconds(1.0f);
    // One event and two bills for each of the four customers; a customer taken by both passes
    // would push either number up.
    EXPECT_EQ(raised["cashDesk"], 4);
    EXPECT_EQ(pile->moneyList.size(), 8u) << "four car1 buyers pay two bills each, once";
}

// Customer i gets spot min(i, 3), so the fourth, fifth and sixth all share spot 3. Targets are set
// on creation, which is why no frame is run before looking.
TEST_F(CashDeskTest, MoreCustomersThanSpotsShareTheLastSpot) {
    for (int i = 0; i < 6; ++i) desk->CreateCustomer(CarType::car1, Car(vec3(-10.0f - 3.0f * i, 0.0f, -10.0f), CarType::car1, false).Owner());
    auto customers = Customers();
    ASSERT_EQ(customers.size(), 6u);
    EXPECT_EQ(customers[3]->target.Get(), desk->customerOrder[3].Get());
    EXPECT_EQ(customers[4]->target.Get(), desk->customerOrder[3].Get());
    EXPECT_EQ(customers[5]->target.Get(), desk->customerOrder[3].Get());
}

TEST_F(CashDeskTest, MoneyByCarTypeAndCustomerKind) {
    struct Case {
        int type;
        int normal;
        int test;
    };
    // Normal customers pay by type, 2 to 5 bills for types 0 to 3, while test customers pay 3 for
    // each of these. Type 7 gets a single bill in both functions. The streamed type names the
    // failing row.
    for (const Case c : {Case{0, 2, 3}, Case{1, 3, 3}, Case{2, 4, 3}, Case{3, 5, 3}, Case{7, 1, 1}}) {
        EXPECT_EQ(CashDeskController::MoneyEarnAmountForNormalCars(static_cast<CarType>(c.type)), c.normal) << c.type;
        EXPECT_EQ(CashDeskController::MoneyEarnAmountForTESTCars(static_cast<CarType>(c.type)), c.test) << c.type;
    }
}

TEST_F(CashDeskTest, AServedTestCustomerPaysThreeBillsAndWalksToTheTestPlace) {
    CarGoParking& car = Car(vec3(-10.0f, 0.0f, -10.0f), CarType::car3, false);
    // The car is passed along as the place the customer should buy at later, but after being
    // served it first heads for carTestPlace, as the target below shows.
    desk->CreateCustomerForTestDriver(Ref<SceneObject>(&car.Owner()), CarType::car3);
    EXPECT_EQ(raised["testCustomerCreated"], 1);
    CustomerController* c = Customers().at(0);
    EXPECT_EQ(c->customerType, CustomerType::test);
    EXPECT_EQ(c->testDriverBuyCarPos.Get(), &car.Owner());
    ASSERT_TRUE(RunUntil([&] { return c->isSellReady; }, 4.0f));
    EXPECT_TRUE(c->testUI->ActiveSelf()) << "the badge is on while a test customer queues";
    PlayerStackController& player = Player();
    Frames(1);
    Teleport(player.Owner(), desk->Owner().Position());
    ASSERT_TRUE(RunUntil([&] { return desk->customers.empty(); }, 1.0f));
    EXPECT_EQ(c->target.Get(), desk->carTestPlace.Get());
    // Three bills at one every 0.05 s are down well within this, while the customer is still on
    // its way.
    Seconds(0.5f);
    EXPECT_EQ(pile->moneyList.size(), 3u);
    EXPECT_EQ(StateOf(*c), "GoesLine");
    // From the first spot to the test place is 10 m, about 3.3 s at the customer's speed of 3.
    ASSERT_TRUE(RunUntil([&] { return StateOf(*c) == "Waiting"; }, 6.0f));
    EXPECT_LT(glm::length(c->Owner().Position() - desk->carTestPlace->Position()), 0.6f);
}

} // namespace
} // namespace sales_test
