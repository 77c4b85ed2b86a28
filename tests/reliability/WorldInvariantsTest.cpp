// The world's invariant checker on the shipped factory: quiet on the floor as it plays, and
// catching each kind of fault when one is planted in a running world.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/SceneFiles.h"
#include "engine/store/ProgressStore.h"
#include "game/GameTypes.h"
#include "game/assembly/CarController.h"
#include "game/assembly/CarGoParking.h"
#include "game/assembly/CarRailController.h"
#include "game/assembly/RailController.h"
#include "game/checks/InvariantWatch.h"
#include "game/checks/WorldInvariants.h"
#include "game/core/Events.h"
#include "game/core/UIManager.h"
#include "game/player/PlayerStackController.h"
#include "game/production/MaterialPlaceController.h"
#include "support/CaseName.h"

namespace {

using engine::Ref;
using engine::SceneObject;

// The game as it starts on a new device, run for some seconds at the fixed 1/60 s step: by then
// the first truck has thrown its packages onto the material place and rail 1 holds two cars
// (one waiting at the engine place, the next at the spawn place).
class Factory {
public:
    // Order matters: the types are registered before the scene list that may name them is read,
    // and the data root is set before the relative "scenes.json" is opened. Clearing Events first
    // keeps listeners of an earlier test in the same process out of this world. A constructor
    // cannot use ASSERT, so a load error is recorded as a failure and construction goes on.
    Factory() {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        Events::Clear();
        world = std::make_unique<engine::World>();
        world->log.enabled = false;
        world->Assets().SetDataRoot(std::string(FACTORY_SOURCE_DIR) + "/data");
        std::vector<engine::LoadError> errors;
        engine::LoadSceneList(*world, "scenes.json", errors);
        for (const auto& e : errors) ADD_FAILURE() << e.ToString();
        world->scenes.LoadScene(0);
    }
    // The world goes first, so its objects are torn down while Events is still as they left it;
    // the clear then leaves nothing for the next test.
    ~Factory() {
        world.reset();
        Events::Clear();
    }
    // Runs whole steps only and cuts a fraction off: 12 s is 720 steps, 0.99 s is 59.
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(s * 60.0f); ++i) world->Step(1.0f / 60.0f);
    }
    // Gathers from every root into one vector, in root order. The pointers belong to the world, so
    // take them afresh after stepping, as a step may destroy objects.
    template <class T>
    std::vector<T*> All() {
        std::vector<T*> out;
        for (SceneObject* root : world->Roots()) root->GetComponentsInChildren<T>(out);
        return out;
    }
    // Null when every pile is empty. The planted faults use the result unchecked, so the test
    // asserts it before planting.
    MaterialPlaceController* PileWithItems() {
        for (auto* p : All<MaterialPlaceController>())
            if (!p->singleMaterial.empty()) return p;
        return nullptr;
    }
    std::vector<CarController*> Cars() { return All<CarController>(); }

    std::unique_ptr<engine::World> world;
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

TEST(WorldInvariants, HoldOnTheFloorAsItPlays) {
    Factory f;
    // The same world plays on, so the checks fall at 12, 32 and 62 simulated seconds.
    for (float seconds : {12.0f, 20.0f, 30.0f}) {
        f.Seconds(seconds);
        const InvariantReport report = CheckWorldInvariants(*f.world);
        EXPECT_TRUE(report.Ok()) << Joined(report.violations);
        // The report's own count must match the world's, so a walk that missed objects cannot pass
        // as a sound floor.
        EXPECT_EQ(report.liveObjects, f.world->ObjectCount());
    }
    // A check that found nothing to look at would also report no violations; these lower bounds
    // rule out such an empty pass.
    const InvariantReport report = CheckWorldInvariants(*f.world);
    EXPECT_GT(report.items, 0u) << "the check looked at no carried item";
    EXPECT_GE(f.Cars().size(), 2u) << "the check looked at fewer cars than the floor holds";
}

// One planted fault and the words its report must contain.
struct Fault {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::function<void(Factory&)> plant;
    // Matched as a substring of the joined violations, so one fault may cause further violations
    // without failing its case.
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Fault;
// without it a failing case prints the struct's raw bytes.
void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }

class PlantedFault : public testing::TestWithParam<Fault> {};

TEST_P(PlantedFault, IsReported) {
    Factory f;
    f.Seconds(12.0f);
    // These three asserts stop the case before planting: a violation already there could be
    // mistaken for the planted one, and the faults index cars[1] and dereference the pile.
    ASSERT_TRUE(CheckWorldInvariants(*f.world).Ok()) << "the floor must be sound before the fault";
    ASSERT_NE(f.PileWithItems(), nullptr);
    ASSERT_GE(f.Cars().size(), 2u);
    GetParam().plant(f);
    // No step runs between planting and checking, so the game gets no frame in which to react to
    // the fault or cover it up.
    const InvariantReport report = CheckWorldInvariants(*f.world);
    ASSERT_FALSE(report.Ok());
    EXPECT_NE(Joined(report.violations).find(GetParam().expected), std::string::npos) << Joined(report.violations);
}

PlayerStackController* Player(Factory& f) { return f.All<PlayerStackController>().at(0); }

// Each entry writes to public state directly or makes a call that leaves two records of the same
// fact at odds, which is what the checker compares.
const Fault kFaults[] = {
    {"AnItemInTwoLists",
     [](Factory& f) {
         auto* pile = f.PileWithItems();
         Player(f)->stackedMaterials.push_back(pile->singleMaterial.back());
     },
     "is in two lists"},
    {"AnItemTwiceInOneList",
     [](Factory& f) {
         auto* pile = f.PileWithItems();
         pile->singleMaterial.push_back(pile->singleMaterial.front());
     },
     "(twice)"},
    {"AnItemDroppedFromEveryList",
     [](Factory& f) { f.PileWithItems()->singleMaterial.pop_back(); },
     "is in no list"},
    {"ACarriedItemLeftOnTheFloor",
     [](Factory& f) {
         // The item ends up in exactly one list, so the list rules hold; its place in the scene
         // tree is untouched, and that alone is wrong.
         auto* pile = f.PileWithItems();
         Player(f)->stackedMaterials.push_back(pile->singleMaterial.back());
         pile->singleMaterial.pop_back();
     },
     "does not hang under it"},
    {"TwoCarsOnOneRailPlace",
     [](Factory& f) {
         auto cars = f.Cars();
         cars[1]->Owner().GetComponent<CarRailController>()->_placeIndex =
             cars[0]->Owner().GetComponent<CarRailController>()->_placeIndex;
     },
     "is held by two cars"},
    {"ARailPlaceMarkedFreeUnderItsCar",
     [](Factory& f) {
         CarController* car = f.Cars()[0];
         // Only the place's flag changes; the car keeps its index, so the two sides disagree.
         car->railController->Place(car->Owner().GetComponent<CarRailController>()->_placeIndex)->isEmpty = true;
     },
     "but is marked free"},
    {"TwoCarsOnOneParkingPlace",
     [](Factory& f) {
         // All cars claim place 2, and the test has made sure there are at least two.
         for (CarController* car : f.Cars()) {
             auto* road = car->Owner().GetComponent<CarGoParking>();
             road->holdsParkingPlace = true;
             road->carID = 2;
         }
     },
     "parking place 2 is held by two cars"},
    {"AParkingPlaceMarkedFreeUnderItsCar",
     [](Factory& f) {
         // The claim is made on the car's side only; the parking place itself is not told.
         auto* road = f.Cars()[0]->Owner().GetComponent<CarGoParking>();
         road->holdsParkingPlace = true;
         road->carID = 1;
     },
     "parking place 1 holds car"},
    {"MoneyWrittenAroundTheLedger",
     [](Factory&) { Managers::UIManager::Instance()->score += 7; },
     "was earned"},
    {"MoneyCutAtTheTopOfItsRange",
     [](Factory&) {
         auto* game = Managers::UIManager::Instance();
         // 2147483647 is the largest 32-bit signed value, so the 5 added next has no room and the
         // score falls behind what was earned.
         game->ScoreAddNumeric(2147483647);
         game->ScoreAddNumeric(5);
     },
     "was earned"},
    {"SavedMoneyDrifting",
     [](Factory& f) { f.world->Store().SetInt("Score", Managers::UIManager::Instance()->score + 1); },
     "the saved money is"},
};

INSTANTIATE_TEST_SUITE_P(Faults, PlantedFault, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault>& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The watch over a run: an empty world that gains `perMinute` objects every simulated minute.
struct Growth {
    const char* name;
    int perMinute;
    // The expected result of Finish(), not of the checks made along the way.
    bool sound;
};

void PrintTo(const Growth& g, std::ostream* os) { *os << g.name; }

class LiveObjects : public testing::TestWithParam<Growth> {};

TEST_P(LiveObjects, MayNotKeepGrowing) {
    engine::World world;
    constexpr long kMinutes = 20;
    // The watch is given the run's full length in frames, the same number the loop below counts
    // to.
    InvariantWatch watch(kMinutes * InvariantWatch::kFramesPerCheck);
    // A standing base to grow from: after 20 minutes the cases hold 50, 150 and 1050 objects.
    for (int i = 0; i < 50; ++i) world.CreateObject("Standing");
    bool running = true;
    for (long frame = 1; frame <= kMinutes * InvariantWatch::kFramesPerCheck && running; ++frame) {
        world.Step(1.0f / 60.0f);
        // Objects arrive on the first frame of each minute, so the check on its last frame already
        // counts them.
        if (frame % InvariantWatch::kFramesPerCheck == 1)
            for (int i = 0; i < GetParam().perMinute; ++i) world.CreateObject("Leaked");
        running = watch.AfterFrame(world);
    }
    // Even the leaking case must get through all its frames: steady growth is judged at the end by
    // Finish(), while AfterFrame() stops a run at once for other failures.
    ASSERT_TRUE(running) << watch.Failure();
    EXPECT_EQ(watch.Finish(), GetParam().sound) << watch.Failure();
    EXPECT_NE(watch.Summary().find("20 checks passed"), std::string::npos) << watch.Summary();
    if (!GetParam().sound) {
        EXPECT_NE(watch.Failure().find("keep growing"), std::string::npos) << watch.Failure();
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, LiveObjects,
                         testing::Values(Growth{"Steady", 0, true}, Growth{"AFewNowAndThen", 5, true},
                                         Growth{"ALeakOfFiftyAMinute", 50, false}),
                         [](const testing::TestParamInfo<Growth>& info) { return std::string(info.param.name); });

TEST(LiveObjects, PastTheCeilingEndTheRunAtOnce) {
    engine::World world;
    InvariantWatch watch(-1);
    // The <= makes one object more than the ceiling, the smallest count that is above it.
    for (std::size_t i = 0; i <= InvariantWatch::kObjectCeiling; ++i) world.CreateObject("Leaked");
    bool running = true;
    long frames = 0;
    // The bound of two check periods ends the loop if the watch never stops the run, so the test
    // fails instead of hanging.
    while (running && frames < 2 * InvariantWatch::kFramesPerCheck) {
        // The world is never stepped here; the watch counts calls to AfterFrame(), and the first
        // check comes on call kFramesPerCheck.
        running = watch.AfterFrame(world);
        ++frames;
    }
    EXPECT_FALSE(running);
    EXPECT_EQ(frames, InvariantWatch::kFramesPerCheck) << "checked once a minute";
    EXPECT_NE(watch.Failure().find("above the ceiling"), std::string::npos) << watch.Failure();
}

} // namespace
