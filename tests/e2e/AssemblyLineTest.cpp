// A whole car built on rail 1 of the factory floor through the executable, the player driven by a
// scripted joystick (tests/e2e/data/assembly_car.jsonl). The save is seeded with the 80 the three
// new machines cost behind their buy zones, and the starting grant already given.
//
// The script, worked out from the floor's positions and the player's 5 m/s (1/12 m a frame):
//   frames    1-1099 the purchases, while the four trucks fill their piles: up 9.67 m and right
//                    3 m onto the body press's zone (0, 8.67), bought by about frame 280; round
//                    the press (left 3 m, up 7 m, right 3 m) onto the glass cutter's zone, bought
//                    by about frame 510; the same round the cutter onto the tire mould's zone,
//                    bought by about frame 750; left 3 m and down 23.67 m back to the start by
//                    frame 1080;
//   from frame 1100 the production and the car, as first worked out from frame 500 on (every
//   frame below is that plan's frame plus 600, which keeps the rail's 2 s and the trucks' 10 s
//   rounds where they were):
//   frames 1100-1617 three engine blocks taken at the edge of the engine place (a block every
//                    0.15 s while inside), sheet metal until the stack is full, both fed to their
//                    machines;
//   frames 1618-2627 one sheet, two glass panes and rubber rolls to full, then one more roll, fed
//                    to the body press, glass cutter and tire mould;
//   frames 2628-3462 the three engine parts and three panels from the outputs; the car at the
//                    engine place (9, 14.5) takes the engine parts, pops and moves on to the
//                    bodywork place (12, 14.5);
//   frames 3463-3558 three panels into the car at the bodywork place (3 / 4);
//   frames 3559-4653 the last panel, two windows and three tires: the car moves to the glass
//                    place (15, 14.5), then the tire place (18, 14.5), taking them;
//   frames 4654-5449 the fourth tire: the car moves to the paint place (21, 14.5);
//   frames 5450-5515 into the car at the paint place: the colour panel opens; at frame 5515 a
//                    click on its first button paints the car red;
//   frames 5516-5666 the car is painted piece by piece and rolls 1.5 m on to (22.5, 14.5).
#include "engine/store/SqliteStore.h"
#include "support/RunFactory.h"
#include "support/TempDir.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using Result = testing_support::FactoryResult;

constexpr int kSeededMoney = 80;
// The body press, the glass cutter and the tire mould, bought before the round.
constexpr int kMachinesPrice = 25 + 25 + 30;
constexpr int kMoneyAfterPurchases = kSeededMoney - kMachinesPrice;
constexpr int kPartsOfModelOne = 3 + 4 + 2 + 4;

std::string Script() {
    return std::string(FACTORY_SOURCE_DIR) + "/tests/e2e/data/assembly_car.jsonl";
}

void Seed(const std::string& save) {
    std::string message;
    auto store = engine::SqliteStore::Open(save, &message);
    ASSERT_TRUE(store) << message;
    store->SetInt("Score", kSeededMoney);
    store->SetInt("baslangicpara", 1);
    store->Close();
}

struct Checkpoint {
    json world;
    json save;
    std::map<std::string, int> cues; // how often each sound cue played
};

// A run of the script from a freshly seeded save, stopped after `frames`.
Checkpoint RunTo(const testing_support::TempDir& dir, long frames) {
    const std::string save = dir.File("save" + std::to_string(frames) + ".db");
    const std::string dump = dir.File("world" + std::to_string(frames) + ".json");
    Seed(save);
    const std::string audio = dir.File("audio" + std::to_string(frames) + ".jsonl");
    const Result r = testing_support::RunFactory("--headless --quiet --frames " + std::to_string(frames) +
                                                 " --save " + save + " --input " + Script() +
                                                 " --dump-world " + dump + " --audio-log " + audio);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("factory: input:"), std::string::npos) << r.out;
    Checkpoint c;
    std::ifstream in(dump);
    c.world = json::parse(in, nullptr, false);
    const Result s = testing_support::RunFactory("--dump-save " + save);
    c.save = json::parse(s.out, nullptr, false);
    std::ifstream lines(audio);
    for (std::string line; std::getline(lines, line);) {
        const json cue = json::parse(line, nullptr, false);
        if (cue.is_object() && cue.contains("cue")) ++c.cues[cue["cue"].get<std::string>()];
    }
    return c;
}

int Money(const Checkpoint& c) {
    return c.save.contains("Score") ? c.save["Score"]["value"].get<int>() : -1;
}

const json* Component(const json& object, const std::string& type) {
    for (const json& c : object["components"])
        if (c["type"] == type) return &c;
    return nullptr;
}

const json* Object(const Checkpoint& c, const std::string& path) {
    for (const json& o : c.world["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

// The cars on the floor (copies of one template share a path), furthest along the rail first.
std::vector<const json*> Cars(const Checkpoint& c) {
    std::vector<const json*> cars;
    for (const json& o : c.world["objects"])
        if (o["path"].get<std::string>().find('/') == std::string::npos && Component(o, "CarController"))
            cars.push_back(&o);
    std::sort(cars.begin(), cars.end(), [](const json* a, const json* b) {
        return (*a)["position"][0].get<float>() > (*b)["position"][0].get<float>();
    });
    return cars;
}

json CarState(const json& car) {
    return (*Component(car, "CarController"))["state"];
}
int PlaceOf(const json& car) {
    return (*Component(car, "CarRailController"))["state"]["_placeIndex"].get<int>();
}

std::vector<bool> FreePlaces(const Checkpoint& c) {
    std::vector<bool> free;
    const json* rail = Object(c, "Rail1");
    if (!rail) return free;
    for (const json& p : (*Component(*rail, "RailController"))["fields"]["railPlaces"])
        free.push_back(p["isEmpty"]);
    return free;
}

std::size_t Carried(const Checkpoint& c) {
    std::size_t n = 0;
    for (const json& o : c.world["objects"])
        if (o["path"].get<std::string>().rfind("Player/", 0) == 0 && Component(o, "ItemController")) ++n;
    return n;
}

bool Active(const Checkpoint& c, const std::string& path) {
    const json* o = Object(c, path);
    return o && (*o)["active"].get<bool>();
}

void ExpectAt(const json& car, float x) {
    EXPECT_NEAR(car["position"][0].get<float>(), x, 1e-3f);
    EXPECT_NEAR(car["position"][2].get<float>(), 14.5f, 1e-3f);
}

} // namespace

TEST(AssemblyLine, APlayerBuildsOneCarThroughEveryStageAndPaintsIt) {
    testing_support::TempDir dir;

    // Back at the start with the three machines bought, their zones gone and the money spent.
    const Checkpoint bought = RunTo(dir, 1100);
    ASSERT_TRUE(bought.world.is_object() && bought.save.is_object());
    for (const char* machine : {"BodyPress", "GlassCutter", "TireMould"}) {
        SCOPED_TRACE(machine);
        EXPECT_TRUE(Active(bought, machine));
        EXPECT_FALSE(Active(bought, std::string("Buy") + machine));
        EXPECT_EQ(bought.save[machine]["value"], 1);
    }
    EXPECT_EQ(Money(bought), kMoneyAfterPurchases);
    EXPECT_TRUE(Active(bought, "BuyPallet/Label")) << "the chain goes on to the pallet";

    // The engine stage done: the car has moved on to the bodywork place, the next car has taken
    // the engine place, and the spawn place is free for a third.
    const Checkpoint engine = RunTo(dir, 3462);
    ASSERT_TRUE(engine.world.is_object() && engine.save.is_object());
    auto cars = Cars(engine);
    ASSERT_EQ(cars.size(), 2u);
    json first = CarState(*cars[0]);
    EXPECT_EQ(first["_currentCarProgress"], "progress_2");
    EXPECT_EQ(first["levelMachine"], "f_level2");
    EXPECT_EQ(first["_singleEngineCount"], 3);
    EXPECT_EQ(first["_singleBodyworkCount"], -1);
    EXPECT_EQ(PlaceOf(*cars[0]), 2);
    ExpectAt(*cars[0], 12.0f);
    EXPECT_EQ(CarState(*cars[1])["_currentCarProgress"], "progress_1");
    EXPECT_EQ(PlaceOf(*cars[1]), 1);
    ExpectAt(*cars[1], 9.0f);
    EXPECT_EQ(FreePlaces(engine), (std::vector<bool>{true, false, false, true, true, true}));
    EXPECT_EQ(Money(engine), kMoneyAfterPurchases + 3) << "a plus-amount of 1 for each engine part";
    EXPECT_EQ(Carried(engine), 3u) << "the three panels wait on the stack";
    int puffsLeft = 0;
    for (const json& o : engine.world["objects"])
        if (o["path"].get<std::string>().rfind("Boxes/Puff", 0) == 0) ++puffsLeft;
    EXPECT_EQ(puffsLeft, 0) << "the engine parts' landing puffs are gone once they have played";

    // Three panels of four placed; the car waits at the bodywork place.
    const Checkpoint panels = RunTo(dir, 3558);
    cars = Cars(panels);
    ASSERT_EQ(cars.size(), 3u) << "the spawn check made a third car";
    EXPECT_EQ(CarState(*cars[0])["_singleBodyworkCount"], 2) << "the third panel's index";
    EXPECT_EQ(PlaceOf(*cars[0]), 2);
    EXPECT_EQ(FreePlaces(panels), (std::vector<bool>{false, false, false, true, true, true}));
    EXPECT_EQ(Carried(panels), 0u);

    // Built: at the paint place, waiting for a colour.
    const Checkpoint built = RunTo(dir, 5449);
    cars = Cars(built);
    ASSERT_EQ(cars.size(), 3u);
    first = CarState(*cars[0]);
    EXPECT_EQ(first["_currentCarProgress"], "progress_5");
    EXPECT_EQ(first["isPaintable"], true);
    EXPECT_EQ(first["_singleBodyworkCount"], 3);
    EXPECT_EQ(first["_singleGlassCount"], 1);
    EXPECT_EQ(first["_singleTireCount"], 3);
    EXPECT_EQ(PlaceOf(*cars[0]), 5);
    ExpectAt(*cars[0], 21.0f);
    EXPECT_EQ(FreePlaces(built), (std::vector<bool>{false, false, true, true, true, false}));
    EXPECT_EQ(Money(built), kMoneyAfterPurchases + kPartsOfModelOne);
    EXPECT_FALSE(Active(built, "AssemblyUI/PaintOptions"));

    // The player stands at the car: the colour panel is open.
    const Checkpoint open = RunTo(dir, 5514);
    EXPECT_TRUE(Active(open, "AssemblyUI/PaintOptions"));
    EXPECT_EQ(CarState(*Cars(open)[0])["_currentCarProgress"], "progress_5");

    // Painted red and rolled on, ready for parking; it still holds the paint place.
    const Checkpoint painted = RunTo(dir, 5666);
    cars = Cars(painted);
    ASSERT_EQ(cars.size(), 3u);
    EXPECT_EQ(CarState(*cars[0])["_currentCarProgress"], "progress_6");
    EXPECT_NEAR((*cars[0])["position"][0].get<float>(), 22.5f, 1e-3f);
    EXPECT_EQ((*Component(*cars[0], "CarGoParking"))["state"]["isCarReady"], true);
    EXPECT_EQ((*Component(*cars[0], "CarPaintController"))["state"]["isAlreadyDone"], true);
    EXPECT_FALSE(Active(painted, "AssemblyUI/PaintOptions"));
    EXPECT_EQ(FreePlaces(painted), (std::vector<bool>{false, false, true, true, true, false}));
    EXPECT_EQ(Money(painted), kMoneyAfterPurchases + kPartsOfModelOne) << "painting pays nothing";
    EXPECT_EQ(painted.cues.at("fit"), kPartsOfModelOne) << "a fit for every part landing";
    EXPECT_EQ(painted.cues.at("carpop"), 4) << "one pop per stage";
    EXPECT_EQ(painted.cues.at("spray"), 1);
    const json* shell = nullptr;
    for (const json& o : painted.world["objects"])
        if (o["path"] == "CarSaloon/Shell" && o["position"][0].get<float>() > 20.0f) shell = &o;
    ASSERT_TRUE(shell);
    EXPECT_EQ((*Component(*shell, "MeshRenderer"))["fields"]["materials"][0], "materials/paint_red.json");
}
