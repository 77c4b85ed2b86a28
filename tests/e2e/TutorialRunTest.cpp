// The step tutorial on the shipped factory floor, through the executable: where the guide line
// points (the current step and its target, as --dump-world shows them) and how far the save says
// the player got.
//
// The walk into the engine blocks' material place follows workshop_run.jsonl's opening, worked out
// from the floor's positions and the player's 5 m/s (1/12 m a frame): frames 430-483 left 4.5 m from
// the start (-3, -1) to x = -7.5, by when the truck has unloaded; frames 484-543 up 5 m into the
// place (-8, 4), entered at about frame 523; a block is handed over every 0.15 s while inside.
// The body press's zone is reached by workshop_buy_press.jsonl: up 9.6 m, right 3 m onto (0, 8.6) by
// frame 212, paid off at about frame 275 (25 ticks of 1 after a 1 s wait).
#include "engine/store/SqliteStore.h"
#include "support/RunFactory.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using nlohmann::json;

constexpr const char* kWalkIntoThePlace = "{\"frame\": 430, \"joystick\": [-1, 0]}\n"
                                          "{\"frame\": 484, \"joystick\": [0, 1]}\n"
                                          "{\"frame\": 544, \"joystick\": [0, 0]}\n";

struct Floor {
    json world;
    json save;
};

Floor Play(const testing_support::TempDir& dir, const std::string& name, long frames, const std::string& save,
         const std::string& script) {
    const std::string dump = dir.File(name + ".json");
    std::string args = "--headless --quiet --frames " + std::to_string(frames) + " --save " + save +
                       " --dump-world " + dump;
    if (!script.empty()) args += " --input " + script;
    const auto r = testing_support::RunFactory(args);
    EXPECT_EQ(r.status, 0) << r.out;
    Floor run;
    std::ifstream in(dump);
    run.world = json::parse(in, nullptr, false);
    run.save = json::parse(testing_support::RunFactory("--dump-save " + save).out, nullptr, false);
    return run;
}

const json* Object(const Floor& run, const std::string& path) {
    if (!run.world.is_object()) return nullptr;
    for (const json& o : run.world["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

const json* Component(const json* object, const std::string& type) {
    if (!object) return nullptr;
    for (const json& c : (*object)["components"])
        if (c["type"] == type) return &c;
    return nullptr;
}

int CurrentStep(const Floor& run) {
    const json* tutorial = Component(Object(run, "Tutorial"), "Packs.Tutorial.Scripts.TutorialController");
    return tutorial ? (*tutorial)["state"]["currentStep"].get<int>() : -1;
}

// The guide line's far end: the current step's destination (null while no step has started).
json Target(const Floor& run) {
    const json* line = Component(Object(run, "GuideLine"), "LinePositions");
    return line ? (*line)["state"]["pos1"] : json("no guide line");
}

bool GuideLineShown(const Floor& run) {
    const json* line = Object(run, "GuideLine");
    return line && (*line)["active"].get<bool>();
}

int SavedStep(const Floor& run) {
    return run.save.contains("TutorialStep") ? run.save["TutorialStep"]["value"].get<int>() : -1;
}

int Carried(const Floor& run) {
    int n = 0;
    for (const json& o : run.world["objects"])
        if (o["path"].get<std::string>().rfind("Player/", 0) == 0 && Component(&o, "ItemController")) ++n;
    return n;
}

} // namespace

TEST(TutorialRun, ANewPlayerIsLedToTheBlocksAndThenToThePress) {
    testing_support::TempDir dir;
    const std::string save = dir.File("save.db");
    dir.Write("walk.jsonl", kWalkIntoThePlace);
    const std::string walk = dir.File("walk.jsonl");

    // The floor's first frame comes a couple of frames after the executable's, once the scene has
    // loaded. 0.25 s after it no step has started yet, so the line points nowhere.
    const Floor early = Play(dir, "early", 18, dir.File("early.db"), "");
    EXPECT_EQ(CurrentStep(early), 0);
    EXPECT_TRUE(Target(early).is_null()) << Target(early);

    // 0.45 s after it step 0 leads to the engine blocks' material place.
    const Floor start = Play(dir, "start", 30, dir.File("start.db"), "");
    EXPECT_EQ(CurrentStep(start), 0);
    EXPECT_EQ(Target(start), "MaterialPlace");
    EXPECT_TRUE(GuideLineShown(start));
    const json* line = Component(Object(start, "GuideLine"), "LineRenderer");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ((*line)["fields"]["points"].size(), 2u);
    EXPECT_NEAR((*line)["fields"]["points"][0][0].get<float>(), -8.0f, 1e-4f);
    EXPECT_NEAR((*line)["fields"]["points"][0][1].get<float>(), 0.1f, 1e-4f) << "just above the floor";
    EXPECT_NEAR((*line)["fields"]["points"][0][2].get<float>(), 4.0f, 1e-4f);

    // Short of the place the step still waits.
    const Floor outside = Play(dir, "outside", 500, dir.File("outside.db"), walk);
    EXPECT_EQ(CurrentStep(outside), 0);
    EXPECT_EQ(Carried(outside), 0);

    // The first block handed over passes the step: the line now leads to the press's input.
    const Floor inside = Play(dir, "inside", 600, save, walk);
    EXPECT_GT(Carried(inside), 0);
    EXPECT_EQ(CurrentStep(inside), 1);
    EXPECT_EQ(Target(inside), "Machine/InputZone");
    EXPECT_TRUE(GuideLineShown(inside));
    EXPECT_EQ(SavedStep(inside), 1);

    // The next run resumes there.
    const Floor resumed = Play(dir, "resumed", 30, save, "");
    EXPECT_EQ(CurrentStep(resumed), 1);
    EXPECT_EQ(Target(resumed), "Machine/InputZone");
}

// A buy step passes once its machine stands on the floor, and the next step leads to the zone the
// purchase revealed; one bought before its step is reached does not hold the tutorial up.
TEST(TutorialRun, BuyingAMachinePassesItsStepAndLeadsToTheNextZone) {
    testing_support::TempDir dir;
    const std::string buyPress = std::string(FACTORY_SOURCE_DIR) + "/tests/e2e/data/workshop_buy_press.jsonl";
    const auto seed = [](const std::string& save, int step) {
        std::string message;
        auto store = engine::SqliteStore::Open(save, &message);
        ASSERT_TRUE(store) << message;
        store->SetInt("TutorialStep", step);
        store->Close();
    };

    const std::string atBuyStep = dir.File("buy.db");
    seed(atBuyStep, 3);
    const Floor waiting = Play(dir, "waiting", 150, atBuyStep, buyPress);
    EXPECT_EQ(CurrentStep(waiting), 3);
    EXPECT_EQ(Target(waiting), "BuyBodyPress");
    EXPECT_TRUE(GuideLineShown(waiting)) << "the starting 90 is above the press's 25";

    const Floor bought = Play(dir, "bought", 420, atBuyStep, buyPress);
    EXPECT_EQ((*Object(bought, "BodyPress"))["active"], true);
    EXPECT_EQ(CurrentStep(bought), 4);
    EXPECT_EQ(Target(bought), "BuyGlassCutter");
    EXPECT_TRUE(GuideLineShown(bought)) << "65 left is above the cutter's 25";
    EXPECT_EQ(SavedStep(bought), 4);

    // Bought during the first steps: when the tutorial reaches the press it passes on at once.
    const std::string early = dir.File("early.db");
    seed(early, 0);
    const Floor ahead = Play(dir, "ahead", 420, early, buyPress);
    EXPECT_EQ(CurrentStep(ahead), 0) << "the tutorial does not skip the jobs still to learn";
    {
        std::string message;
        auto store = engine::SqliteStore::Open(early, &message);
        ASSERT_TRUE(store) << message;
        store->SetInt("TutorialStep", 3);
        store->Close();
    }
    const Floor resumed = Play(dir, "resumed", 60, early, "");
    EXPECT_EQ(CurrentStep(resumed), 4);
    EXPECT_EQ(Target(resumed), "BuyGlassCutter");
}

// The whole chain on the scripted sale of the first car (sale_car.jsonl: the three machines bought,
// a car of rail 1 built, painted, parked and sold, the money collected; its buyer has driven it
// off by frame 7000): every step's event is raised on the way, the last one finishes the tutorial,
// the guide line goes, and the next run brings neither back.
TEST(TutorialRun, TheFirstSaleFinishesTheTutorialForGood) {
    testing_support::TempDir dir;
    const std::string save = dir.File("save.db");
    const Floor sold =
        Play(dir, "sold", 7000, save, std::string(FACTORY_SOURCE_DIR) + "/tests/e2e/data/sale_car.jsonl");
    const json* tutorial = Component(Object(sold, "Tutorial"), "Packs.Tutorial.Scripts.TutorialController");
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ((*tutorial)["state"]["isComplated"], true);
    EXPECT_EQ(CurrentStep(sold), 10);
    EXPECT_FALSE(GuideLineShown(sold));
    EXPECT_EQ(SavedStep(sold), 10);
    ASSERT_TRUE(sold.save.contains("TutorialIsCompleted"));
    EXPECT_EQ(sold.save["TutorialIsCompleted"]["value"], "True");

    const Floor later = Play(dir, "later", 30, save, "");
    EXPECT_EQ(Object(later, "Tutorial"), nullptr);
    EXPECT_EQ(Object(later, "GuideLine"), nullptr);
}
