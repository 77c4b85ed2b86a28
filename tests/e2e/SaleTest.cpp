// One car sold through the game executable: the scripted player of the assembly run
// (tests/e2e/data/sale_car.jsonl starts with tests/e2e/data/assembly_car.jsonl) buys the three new
// machines with the 80 of the seeded save, builds and paints a car of rail 1, then goes on:
//   frames 5667-6131  north along x = 21 to z = 30.5, west to x = 4, north onto the cash desk
//                     (4, 36), entering its trigger at about frame 6114;
//   frames 6160-6202  west 3.5 m into the desk's money pile (0.5, 35.5).
// Meanwhile the painted car finds parking place 0 (21, 33) at its next 2 s search, drives there,
// and the desk makes its buyer at the door (4, 49.5), who walks to queue spot 0 (4, 39).
// The checkpoints are whole runs stopped at a frame: before and after each thing happens.
#include "engine/store/SqliteStore.h"
#include "support/RunFactory.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using nlohmann::json;

constexpr int kSeededMoney = 80;
// The body press, the glass cutter and the tire mould, bought first.
constexpr int kMachinesPrice = 25 + 25 + 30;
// The saloon's thirteen parts pay 1 each, without the multiplier.
constexpr int kAfterBuilding = kSeededMoney - kMachinesPrice + 3 + 4 + 2 + 4;
// A saloon's buyer pays 2 bills; each collected bill is 1 before the multiplier of 5.
constexpr int kBills = 2;
constexpr int kAfterSale = kAfterBuilding + kBills * 5;

struct Checkpoint {
    json world;
    json save;
};

Checkpoint RunTo(long frames) {
    testing_support::TempDir dir;
    const std::string save = dir.File("save.db");
    const std::string dump = dir.File("world.json");
    {
        std::string message;
        auto store = engine::SqliteStore::Open(save, &message);
        EXPECT_TRUE(store) << message;
        if (store) {
            store->SetInt("Score", kSeededMoney);
            store->SetInt("baslangicpara", 1);
            store->Close();
        }
    }
    const auto r = testing_support::RunFactory("--headless --quiet --frames " + std::to_string(frames) + " --save " +
                                               save + " --input " + std::string(FACTORY_SOURCE_DIR) +
                                               "/tests/e2e/data/sale_car.jsonl --dump-world " + dump);
    EXPECT_EQ(r.status, 0) << r.out;
    Checkpoint c;
    std::ifstream in(dump);
    c.world = json::parse(in, nullptr, false);
    c.save = json::parse(testing_support::RunFactory("--dump-save " + save).out, nullptr, false);
    return c;
}

int Money(const Checkpoint& c) { return c.save.contains("Score") ? c.save["Score"]["value"].get<int>() : -1; }

const json* Find(const Checkpoint& c, const std::string& type) {
    for (const json& o : c.world["objects"])
        for (const json& comp : o["components"])
            if (comp["type"] == type) return &comp;
    return nullptr;
}
const json* ObjectWith(const Checkpoint& c, const std::string& type) {
    for (const json& o : c.world["objects"])
        for (const json& comp : o["components"])
            if (comp["type"] == type) return &o;
    return nullptr;
}
// The car that left the rail (the one whose parking logic has gone), or null.
const json* SoldCar(const Checkpoint& c) {
    for (const json& o : c.world["objects"])
        for (const json& comp : o["components"])
            if (comp["type"] == "CarGoParking" && comp["state"]["isAlreadyGone"] == true) return &o;
    return nullptr;
}
const json& StateOf(const json& object, const std::string& type) {
    for (const json& comp : object["components"])
        if (comp["type"] == type) return comp["state"];
    static const json none;
    return none;
}
bool PlaceFree(const Checkpoint& c, int i) {
    return (*Find(c, "CarParkingPlaceController"))["fields"]["carParkingPlaces"][i]["isEmpty"].get<bool>();
}
std::size_t Bills(const Checkpoint& c) { return (*Find(c, "MoneyManager"))["state"]["moneyList"].size(); }

TEST(Sale, TheParkedCarsBuyerIsServedAtTheDeskAndPaysItsBills) {
    const Checkpoint before = RunTo(6115);
    const Checkpoint after = RunTo(6116);
    ASSERT_TRUE(before.world.is_object() && after.world.is_object());

    const json* car = SoldCar(before);
    ASSERT_TRUE(car);
    EXPECT_EQ(StateOf(*car, "CarGoParking")["target"], "Sales/Parking/Place0");
    EXPECT_EQ(StateOf(*car, "CarGoParking")["isMoving"], false) << "parked";
    EXPECT_NEAR((*car)["position"][0].get<float>(), 21.0f, 0.3f);
    EXPECT_NEAR((*car)["position"][2].get<float>(), 33.0f, 0.3f);
    EXPECT_FALSE(PlaceFree(before, 0));
    EXPECT_TRUE(PlaceFree(before, 1));

    const json& waiting = StateOf(*ObjectWith(before, "CustomerController"), "CustomerController");
    EXPECT_EQ(waiting["doing"], "waiting");
    EXPECT_EQ(waiting["isSellReady"], true);
    EXPECT_EQ(waiting["served"], false);
    EXPECT_EQ(waiting["target"], "Sales/Queue/Spot0");
    EXPECT_EQ((*Find(before, "CashDeskController"))["state"]["customers"].size(), 1u);
    EXPECT_EQ(Bills(before), 0u);
    EXPECT_EQ(Money(before), kAfterBuilding);
    EXPECT_TRUE(before.save.contains("caruretildi")) << "the first finished car opens the upgrade stations";

    const json& served = StateOf(*ObjectWith(after, "CustomerController"), "CustomerController");
    EXPECT_EQ(served["served"], true);
    EXPECT_EQ(served["doing"], "goes car");
    EXPECT_TRUE((*Find(after, "CashDeskController"))["state"]["customers"].empty());
    EXPECT_EQ(Bills(after), 1u) << "the first bill lands at once, the second 0.05 s later";
    EXPECT_EQ(Money(after), kAfterBuilding) << "bills count once collected";
}

TEST(Sale, WalkingThroughThePileCollectsTheBillsOneAFrame) {
    const Checkpoint before = RunTo(6183);
    const Checkpoint first = RunTo(6184);
    const Checkpoint done = RunTo(6200);
    EXPECT_EQ(Bills(before), static_cast<std::size_t>(kBills));
    EXPECT_EQ(Money(before), kAfterBuilding);
    // The two one-shot zones on the way: the marker over the desk came up at the sales area and went
    // once the player stood at the desk.
    EXPECT_TRUE(before.save.contains("FirstVisitSales"));
    EXPECT_TRUE(before.save.contains("FirstVisitDesk"));
    for (const json& o : before.world["objects"]) {
        if (o["path"] == "DeskHint") {
            EXPECT_FALSE(o["active"].get<bool>());
        }
    }
    EXPECT_EQ(Bills(first), 1u);
    EXPECT_EQ(Money(first), kAfterBuilding + 5);
    EXPECT_EQ(Bills(done), 0u);
    EXPECT_EQ(Money(done), kAfterSale);
}

TEST(Sale, TheBuyerTakesItsCarWhichFreesItsPlaceAndDrivesOff) {
    const Checkpoint before = RunTo(6467);
    const Checkpoint bought = RunTo(6468);
    // The parked car's buy trigger is the one that is buyable (the cars still on the rail share the
    // template's paths, so it is found by its state).
    auto boughtFlag = [](const Checkpoint& c) {
        for (const json& o : c.world["objects"])
            for (const json& comp : o["components"])
                if (comp["type"] == "CarBoughtController" && comp["state"]["isCarBuyable"] == true)
                    return comp["state"]["isCarBought"].get<bool>();
        ADD_FAILURE() << "no buyable car";
        return false;
    };
    EXPECT_FALSE(boughtFlag(before));
    EXPECT_FALSE(PlaceFree(before, 0));
    EXPECT_TRUE(boughtFlag(bought));
    EXPECT_TRUE(PlaceFree(bought, 0));
    const json* buyer = ObjectWith(bought, "CustomerController");
    ASSERT_TRUE(buyer);
    EXPECT_EQ((*buyer)["tag"], "Untagged");
    EXPECT_EQ(Money(bought), kAfterSale);
}

TEST(Sale, TheSoldCarIsRemovedTwelveSecondsAfterItSetsOff) {
    const Checkpoint leaving = RunTo(6474);
    const Checkpoint last = RunTo(7193);
    const Checkpoint gone = RunTo(7194);
    const json* car = SoldCar(leaving);
    ASSERT_TRUE(car);
    EXPECT_EQ(StateOf(*car, "CarGoParking")["isLeaving"], true);
    EXPECT_FALSE(ObjectWith(leaving, "CustomerController") == nullptr) << "the buyer goes 0.1 s after the car";
    EXPECT_TRUE(SoldCar(last));
    EXPECT_FALSE(ObjectWith(last, "CustomerController")) << "the buyer is gone";
    EXPECT_FALSE(SoldCar(gone));
    EXPECT_EQ(Money(gone), kAfterSale);
}

} // namespace
