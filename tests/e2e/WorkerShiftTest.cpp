// Hired workers at work through the game executable, nobody at the joystick.
//
// tests/e2e/data/worker_shift.json is the factory without its upgrade stations and trash can,
// plus a worker (templates/worker.json) waiting between the material place and the press's input
// zone, and its buy zone (templates/buy_worker.json, price 25) 2.5 m below the player's start.
// The input zone holds 200 items, so the output pile has room for every part of the shift.
// worker_shift.jsonl walks the player down into the zone at frame 200, once the starting money
// is there, and lets go of the joystick at frame 230; after the 1 s wait and 25 ticks of 1 the
// worker is hired at about frame 300, and nothing is input from then on.
//
// The second test adds a worker per machine to the shipped game scene, in the test's own copy of
// it, and hires them all with one button (worker_floor.jsonl clicks it at frame 200): each fills
// its machine on the real floor.
//
// The press makes a part about every 2 s when it is never short of material (1 s polling, a 0.3 s
// jump, two 0.5 s slides and the press's stroke), so five minutes give at most about 150 parts.
#include "support/RunFactory.h"
#include "support/TempDir.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

constexpr long kHired = 300;                        // the frame by which the buy zone has hired the worker
constexpr long kShift = 5 * 60 * 60;                // five minutes of 1/60 s frames
const json kInTheZone = json::array({-3, 0, -3.5}); // where the player stands from frame 230 on
const char* const kWorkerStates[] = {"Idle", "GoesToTruck", "GoesToMachine", "GoIdleWalking"};

json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in, nullptr, false);
}

struct Spacing {
    float x = 0, y = 0, z = 0;
};

// A world dump, read by path (copies of a template share theirs, so only unique paths are
// looked up) and by tag.
class World {
public:
    explicit World(json doc) : doc_(std::move(doc)) {
        if (!doc_.is_object() || !doc_.contains("objects")) return;
        for (const json& o : doc_["objects"])
            byPath_.emplace(o["path"].get<std::string>(), &o);
    }
    bool Valid() const { return !byPath_.empty(); }
    const json* Object(const std::string& path) const {
        return byPath_.count(path) == 1 ? byPath_.find(path)->second : nullptr;
    }
    // The first component of `type` on the object at `path`, or null.
    const json* Component(const std::string& path, const std::string& type) const {
        const json* o = Object(path);
        if (!o) return nullptr;
        for (const json& c : (*o)["components"])
            if (c["type"] == type) return &c;
        return nullptr;
    }
    std::vector<const json*> Tagged(const std::string& tag) const {
        std::vector<const json*> out;
        for (const json& o : doc_["objects"])
            if (o["tag"] == tag) out.push_back(&o);
        return out;
    }

private:
    json doc_;
    std::multimap<std::string, const json*> byPath_;
};

float Distance(const json& a, const json& b) {
    float s = 0;
    for (int i = 0; i < 3; ++i) {
        const float d = a[i].get<float>() - b[i].get<float>();
        s += d * d;
    }
    return std::sqrt(s);
}

// The cell of the k-th item of a floor pile, relative to the pile's first cell: four to a layer.
json CellOffset(int k, const Spacing& s) {
    const int layer = k / 4, r = k % 4;
    return json::array(
        {s.x * static_cast<float>(r / 2), s.y * static_cast<float>(layer), s.z * static_cast<float>(r % 2)});
}

// Checks that a pile of `count` items lies on its grid: one item of `items` on each cell below
// the top one, the top one (which may still be landing) near its cell. The grid's drop position
// stands on cell `count` now, which gives the first cell.
void ExpectPileOnItsCells(const World& w, const std::string& dropPath, int count, const Spacing& s,
                          const std::vector<const json*>& items, const char* what) {
    SCOPED_TRACE(what);
    const json* drop = w.Object(dropPath);
    ASSERT_TRUE(drop) << dropPath;
    const json now = CellOffset(count, s);
    json first = json::array();
    for (int i = 0; i < 3; ++i)
        first.push_back((*drop)["position"][i].get<float>() - now[i].get<float>());
    auto cellOf = [&](int k) {
        const json off = CellOffset(k, s);
        json cell = json::array();
        for (int i = 0; i < 3; ++i)
            cell.push_back(first[i].get<float>() + off[i].get<float>());
        return cell;
    };
    std::vector<int> onCell(static_cast<std::size_t>(count), 0);
    std::vector<const json*> rest;
    for (const json* item : items) {
        bool placed = false;
        for (int k = 0; k + 1 < count && !placed; ++k)
            if (Distance((*item)["position"], cellOf(k)) < 0.01f) {
                ++onCell[static_cast<std::size_t>(k)];
                placed = true;
            }
        if (!placed) rest.push_back(item);
    }
    for (int k = 0; k + 1 < count; ++k)
        EXPECT_EQ(onCell[static_cast<std::size_t>(k)], 1)
            << "cell " << k << " of " << count << " at " << cellOf(k);
    if (count == 0) return;
    ASSERT_EQ(rest.size(), 1u) << "one item on the top cell, or landing there";
    EXPECT_LT(Distance((*rest[0])["position"], cellOf(count - 1)), 1.5f) << (*rest[0])["position"];
}

std::string Source(const std::string& file) {
    return std::string(FACTORY_SOURCE_DIR) + "/" + file;
}

class WorkerShift : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    Spacing spacing;

    WorkerShift() {
        const json s = ReadJson(Source("data/assets/pile_spacing.json"));
        spacing = {s.value("x", 0.0f), s.value("y", 0.0f), s.value("z", 0.0f)};
    }

    // A fresh headless run of the loader and `scene` (an absolute path) for `frames` frames under
    // the hiring script; its world dump is returned.
    World Run(const std::string& scene, const std::string& script, long frames, const std::string& name) {
        dir.Write(name + "-scenes.json", json{{"scenes", {"scenes/loader.json", scene}}}.dump());
        const testing_support::FactoryResult r = testing_support::RunFactory(
            "--headless --fresh --frames " + std::to_string(frames) + " --save " + dir.File(name + ".db") +
            " --scenes " + dir.File(name + "-scenes.json") + " --input " +
            Source("tests/e2e/data/" + script) + " --dump-world " + dir.File(name + ".json"));
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_NE(r.out.find("scene 1 loaded (" + scene + ")"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("factory: input:"), std::string::npos)
            << "the script's input was taken: " << r.out;
        return World(ReadJson(dir.File(name + ".json")));
    }

    static int Pile(const World& w, const std::string& path, const char* type, const char* list) {
        const json* c = w.Component(path, type);
        return c ? static_cast<int>((*c)["fields"][list].size()) : -1;
    }
    static int OutputParts(const World& w, const std::string& machine = "Machine") {
        return Pile(w, machine + "/OutputZone", "GetMaterialFromMachine", "singleMaterial");
    }
};

} // namespace

TEST_F(WorkerShift, AHiredWorkerKeepsThePressFedForFiveMinutesAndItsPartsReachTheOutputPile) {
    // Runs replay bit for bit: the half-way run is a snapshot of the whole one.
    const std::string scene = Source("tests/e2e/data/worker_shift.json");
    const World paying = Run(scene, "worker_shift.jsonl", 250, "paying");
    const World half = Run(scene, "worker_shift.jsonl", kHired + kShift / 2, "half");
    const World end = Run(scene, "worker_shift.jsonl", kHired + kShift, "end");
    ASSERT_TRUE(paying.Valid());
    ASSERT_TRUE(half.Valid());
    ASSERT_TRUE(end.Valid());

    // While the player still pays, the worker stands on its spot: only the hire sets it to work.
    {
        const json* job = paying.Component("Worker", "AIController");
        const json* worker = paying.Object("Worker");
        const json* spot = paying.Object("WorkerIdle");
        ASSERT_TRUE(job && worker && spot);
        EXPECT_EQ((*job)["state"]["state"], "NotHired");
        EXPECT_LT(Distance((*worker)["position"], (*spot)["position"]), 1e-3f);
        EXPECT_GT(Pile(paying, "MaterialPlace", "MaterialPlaceController", "singleMaterial"), 0)
            << "though material waits";
    }

    // The press never ran dry: at most one part in 2 s is possible, and the worker's deliveries
    // kept it near that pace in both halves of the shift.
    const int halfParts = OutputParts(half);
    const int parts = OutputParts(end);
    EXPECT_GE(halfParts, 55) << "parts made in the first half";
    EXPECT_GE(parts - halfParts, 60) << "parts made in the second half";
    EXPECT_LE(parts, 150);

    // The worker was hired and is at work; the player stayed in the zone it bought the worker at
    // and carries nothing.
    for (const World* w : {&half, &end}) {
        const json* job = w->Component("Worker", "AIController");
        ASSERT_TRUE(job);
        const std::string state = (*job)["state"]["state"].get<std::string>();
        EXPECT_NE(std::find(std::begin(kWorkerStates), std::end(kWorkerStates), state),
                  std::end(kWorkerStates))
            << state;
        EXPECT_TRUE((*job)["state"]["target"].is_string()) << "it walks to, or stands at, one of its targets";
        const json* player = w->Object("Player");
        ASSERT_TRUE(player);
        EXPECT_LT(Distance((*player)["position"], kInTheZone), 1e-3f) << "nobody at the joystick";
        const json* zone = w->Object("BuyWorker");
        ASSERT_TRUE(zone);
        EXPECT_FALSE((*zone)["active"].get<bool>()) << "the bought zone is gone";
        const json* stack = w->Component("Player", "PlayerStackController");
        ASSERT_TRUE(stack);
        EXPECT_TRUE((*stack)["state"]["stackedMaterials"].empty());
    }

    // The purchase as the save keeps it.
    const json keys =
        json::parse(testing_support::RunFactory("--dump-save " + dir.File("end.db")).out, nullptr, false);
    ASSERT_TRUE(keys.is_object());
    EXPECT_EQ(keys["WorkerPress"]["value"], 1);
    EXPECT_EQ(keys["Score"]["value"], 65) << "the starting 90, less 25 for the worker";

    // Every part is on the output pile, the pile on its grid: nothing went astray.
    const std::vector<const json*> made = end.Tagged("nonconvertable");
    EXPECT_EQ(static_cast<int>(made.size()), parts) << "no part outside the output pile";
    ExpectPileOnItsCells(end, "Machine/OutputDrop", parts, spacing, made, "output pile");

    // Every raw item is on the place's pile, on the worker's back, on the input pile, or in the
    // press (at most the one being pressed and the few waiting to be cleared away).
    const std::vector<const json*> raw = end.Tagged("convertable");
    const json* place = end.Component("MaterialPlace", "MaterialPlaceController");
    const json* machine = end.Component("Machine", "MachineController");
    ASSERT_TRUE(place && machine);
    const int onPlace = static_cast<int>((*place)["fields"]["singleMaterial"].size());
    const int onInput = static_cast<int>((*machine)["fields"]["convertedMaterials"].size());
    std::vector<const json*> placeItems, inputItems, carried, inPress;
    const json* mouth = end.Object("Machine/Mouth");
    const json* slot = end.Object("Worker/Slots/Slot0");
    ASSERT_TRUE(mouth && slot);
    for (const json* item : raw) {
        const std::string path = (*item)["path"].get<std::string>();
        if (path.rfind("Worker/Slots/", 0) == 0)
            carried.push_back(item);
        else if (Distance((*item)["position"], (*mouth)["position"]) < 1.5f)
            inPress.push_back(item);
        else if (Distance((*item)["position"], end.Object("MaterialPlace")->at("position")) < 2.5f)
            placeItems.push_back(item);
        else
            inputItems.push_back(item);
    }
    const json* stack = end.Component("Worker", "AIStakeController");
    ASSERT_TRUE(stack);
    EXPECT_EQ((*stack)["state"]["maxStackCount"], 1) << "a worker carries one item";
    EXPECT_EQ((*stack)["state"]["stackedMaterials"].size(), carried.size())
        << "what rides on its back is its stack";
    EXPECT_LE(carried.size(), 1u);
    for (const json* item : carried)
        EXPECT_LT(Distance((*item)["position"], (*slot)["position"]), 1.0f) << "on the worker's back";
    EXPECT_LE(inPress.size(), 3u);
    EXPECT_EQ(static_cast<int>(placeItems.size()), onPlace);
    EXPECT_EQ(static_cast<int>(inputItems.size()), onInput);
    ExpectPileOnItsCells(end, "MaterialPlace/DropPos", onPlace, spacing, placeItems, "material pile");
    ExpectPileOnItsCells(end, "Machine/InputZone/InputDrop", onInput, spacing, inputItems, "input pile");
}

TEST_F(WorkerShift, OneWorkerPerMachineOfTheShippedFloorFillsItsMachine) {
    // The shipped game scene with a worker per machine, each waiting between its material place
    // and its machine's input zone, all hired by one button.
    struct Pair {
        const char* place;
        const char* machine;
    };
    const Pair pairs[] = {{"MaterialPlace", "Machine"},
                          {"MetalPlace", "BodyPress"},
                          {"GlassPlace", "GlassCutter"},
                          {"RubberPlace", "TireMould"}};
    json scene = ReadJson(Source("data/scenes/factory.json"));
    ASSERT_TRUE(scene.is_object());
    json& objects = scene["objects"];
    auto position = [&](const std::string& name) {
        for (const json& o : objects)
            if (o["name"] == name) return o.value("position", json::array({0, 0, 0}));
        ADD_FAILURE() << "the shipped floor has no " << name;
        return json::array({0, 0, 0});
    };
    // The three later machines stand behind buy zones on the shipped floor; here they are bought.
    for (json& o : objects)
        if (o["name"] == "BodyPress" || o["name"] == "GlassCutter" || o["name"] == "TireMould") o["active"] = true;
    json hires = json::array();
    std::vector<json> idleSpots;
    for (std::size_t n = 0; n < std::size(pairs); ++n) {
        const std::string worker = "Worker" + std::to_string(n);
        const json place = position(pairs[n].place);
        const json machine = position(pairs[n].machine);
        // Halfway between the place's edge and the input zone (2.9 m before the machine), 3 m
        // nearer the camera; the pickup spot 1 m inside the place, towards the machine.
        const float x = (place[0].get<float>() + 1.5f + machine[0].get<float>() - 2.9f) / 2.0f;
        const float z = place[2].get<float>();
        idleSpots.push_back(json::array({x, 0, z - 3.0f}));
        objects.push_back({{"name", worker + "Idle"}, {"position", idleSpots.back()}});
        objects.push_back({{"name", worker + "Spot"}, {"position", {place[0].get<float>() + 1.0f, 0, z}}});
        objects.push_back({{"name", worker},
                           {"template", "templates/worker.json"},
                           {"position", idleSpots.back()},
                           {"components",
                            {{{"type", "AIController"},
                              {"target_Truck", worker + "Spot"},
                              {"target_Machine", std::string(pairs[n].machine) + "/InputZone"},
                              {"target_Idle", worker + "Idle"},
                              {"materialPlaceController", pairs[n].place}}}}});
        hires.push_back({{"object", worker + "/Model"},
                         {"component", "Animator"},
                         {"method", "SetTrigger"},
                         {"arg", "bought"}});
    }
    for (json& o : objects)
        if (o["name"] == "UI")
            o["children"].push_back({{"name", "HireButton"},
                                     {"components",
                                      {{{"type", "RectTransform"}, {"sizeDelta", {260, 110}}},
                                       {{"type", "Image"}, {"sprite", "sprites/button_green.json"}},
                                       {{"type", "Button"}, {"onClick", hires}}}}});
    dir.Write("floor.json", scene.dump());

    // Three minutes: each truck comes three times, enough for a full input and output pile.
    const World end = Run(dir.File("floor.json"), "worker_floor.jsonl", 3 * 60 * 60, "floor");
    ASSERT_TRUE(end.Valid());
    for (std::size_t n = 0; n < std::size(pairs); ++n) {
        const std::string machine = pairs[n].machine;
        SCOPED_TRACE(machine);
        const json* input = end.Component(machine + "/InputZone", "AddMaterialToMachine");
        ASSERT_TRUE(input);
        const int capacity = (*input)["fields"]["maxConvertedMaterial"].get<int>();
        // The machine ran until its output pile was full, and its worker filled its input pile
        // behind it; then the worker went back to wait.
        EXPECT_EQ(OutputParts(end, machine), capacity);
        EXPECT_EQ(Pile(end, machine, "MachineController", "convertedMaterials"), capacity);
        const std::string worker = "Worker" + std::to_string(n);
        const json* job = end.Component(worker, "AIController");
        ASSERT_TRUE(job);
        EXPECT_EQ((*job)["state"]["state"], "Idle");
        const json* body = end.Object(worker);
        ASSERT_TRUE(body);
        EXPECT_LT(Distance((*body)["position"], idleSpots[n]), 0.35f) << "on its idle spot";
    }
}
