// Whole headless runs of the factory scene (scene 1), the player driven by a scripted joystick.
//
// The scripts under tests/e2e/data/ are worked out from the scene's positions and the player's
// speed of 5 m/s (1/12 m per frame at 1/60 s):
//
// workshop_run.jsonl, the production round (28 s):
//   frames    1-429  stand at the start (-3, -1) while the truck drives in and throws its ten
//                    packages onto the pile (the last one lands at about frame 485);
//   frames  430-483  left 4.5 m to (-7.5, -1); 484-543 up 5 m into the material place (-7.5, 4),
//                    entered at about frame 518, after the delivery;
//   frames  544-579  stand: one block every 0.15 s until the stack is full (6);
//   frames  580-633  right 4.5 m into the press's input zone (-3, 4); at frame 600 (10 s) the
//                    player is between the two, carrying; the blocks go in one every 0.12 s;
//   frames  680-790  up 3.25 m and right 6 m round the back of the press to (3, 7.25), outside
//                    the output zone, and wait while the press makes one part every 2 s;
//   frames 1380-1418 down 3.25 m into the output zone (3, 4): the parts jump onto the stack;
//   frames 1470-1511 down 3.5 m, out of the zone, to (3, 0.5); the run ends at frame 1680.
//
// workshop_desk.jsonl: down 3 m, right 9 m onto the character upgrade desk (6, -4), then a click
// on the capacity button and one on the speed button.
// workshop_press_station.jsonl: right 3 m, up 2.58 m onto the press's upgrade station (0, 1.58),
// stand past the 1 s hold, then a click on the speed button of the panel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/store/SqliteStore.h"
#include "support/RunFactory.h"
#include "support/TempDir.h"

namespace {

using nlohmann::json;

using Result = testing_support::FactoryResult;

Result Run(const std::string& args) { return testing_support::RunFactory(args); }

std::string Script(const std::string& name) { return std::string(FACTORY_SOURCE_DIR) + "/tests/e2e/data/" + name; }

// A fresh headless run of `frames` frames under a script, with its world dump at `dumpPath`.
Result Play(const std::string& script, long frames, const std::string& save, const std::string& dumpPath) {
    return Run("--headless --fresh --frames " + std::to_string(frames) + " --save " + save + " --input " +
               Script(script) + " --dump-world " + dumpPath);
}

// The same from a save that holds only "caruretildi", as after the first car was built: the
// upgrade stations are revealed from the start.
Result PlayAfterTheFirstCar(const std::string& script, long frames, const std::string& save,
                            const std::string& dumpPath) {
    std::string message;
    auto store = engine::SqliteStore::Open(save, &message);
    EXPECT_TRUE(store && message.empty()) << message;
    if (store) {
        store->SetInt("caruretildi", 1);
        store->Flush();
    }
    store.reset();
    return Run("--headless --frames " + std::to_string(frames) + " --save " + save + " --input " + Script(script) +
               " --dump-world " + dumpPath);
}

json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in, nullptr, false);
}

// The keys of a save file, as --dump-save prints them.
json SaveKeys(const std::string& save) {
    Result r = Run("--dump-save " + save);
    if (r.status != 0) return json();
    return json::parse(r.out, nullptr, false);
}

// A saved key's entry ({"type", "value"}), or null when the save lacks it.
json Key(const json& save, const std::string& key) { return save.contains(key) ? save.at(key) : json(); }

json Entry(const char* type, json value) { return json{{"type", type}, {"value", std::move(value)}}; }

// A world dump: every object with its path, tag, activity, world position and components' fields.
// Copies of a template share their name, so several objects may have the same path.
class Dump {
public:
    explicit Dump(json doc) : doc_(std::move(doc)) {
        if (!doc_.is_object() || !doc_.contains("objects")) return;
        for (const json& o : doc_["objects"]) byPath_.emplace(o["path"].get<std::string>(), &o);
    }

    bool Valid() const { return !byPath_.empty(); }

    // The object at a path that only one object has; null when there is none or several.
    const json* Object(const std::string& path) const {
        if (byPath_.count(path) != 1) return nullptr;
        return byPath_.find(path)->second;
    }

    // The fields of the first component of a type on the object at `path` (null when missing).
    const json* Fields(const std::string& path, const std::string& type) const { return Part(path, type, "fields"); }
    // Its runtime state: what the run made of it, not what the scene file set.
    const json* State(const std::string& path, const std::string& type) const { return Part(path, type, "state"); }

    std::vector<const json*> Tagged(const std::string& tag) const {
        std::vector<const json*> out;
        for (const json& o : doc_["objects"])
            if (o["tag"] == tag) out.push_back(&o);
        return out;
    }

    // The objects whose parent is the object at `path`.
    std::vector<const json*> ChildrenOf(const std::string& path) const {
        std::vector<const json*> out;
        for (const json& o : doc_["objects"]) {
            const std::string p = o["path"].get<std::string>();
            if (p.size() > path.size() + 1 && p.compare(0, path.size() + 1, path + "/") == 0 &&
                p.find('/', path.size() + 1) == std::string::npos)
                out.push_back(&o);
        }
        return out;
    }

private:
    const json* Part(const std::string& path, const std::string& type, const char* part) const {
        const json* o = Object(path);
        if (!o) return nullptr;
        for (const json& c : (*o)["components"])
            if (c["type"] == type) return c.contains(part) ? &c[part] : nullptr;
        return nullptr;
    }

    json doc_;
    std::multimap<std::string, const json*> byPath_;
};

std::string LevelOf(const json& item, const std::string& field) {
    for (const json& c : item["components"])
        if (c["type"] == "ItemController") return c["fields"][field].get<std::string>();
    return "(no ItemController)";
}

// The raw materials of one machine's level (the other trucks of the floor deliver their own).
std::size_t RawOfLevel(const Dump& dump, const std::string& level) {
    std::size_t n = 0;
    for (const json* o : dump.Tagged("convertable"))
        if (LevelOf(*o, "s_itemLevel") == level) ++n;
    return n;
}

float Distance(const json& a, const json& b) {
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis) {
        const float d = a[axis].get<float>() - b[axis].get<float>();
        sum += d * d;
    }
    return std::sqrt(sum);
}

// What the player carries, slot by slot of the normal slot list: the items parented to each slot.
// A carried item must also be where its slot is, not merely listed under it.
std::vector<std::vector<const json*>> Carried(const Dump& dump) {
    std::vector<std::vector<const json*>> slots;
    const json* stack = dump.Fields("Player", "PlayerStackController");
    if (!stack) return slots;
    for (const json& slot : (*stack)["stackTransform"]) {
        std::vector<const json*> items;
        if (slot.is_string())
            for (const json* child : dump.ChildrenOf(slot.get<std::string>()))
                if (child->contains("components"))
                    for (const json& c : (*child)["components"])
                        if (c["type"] == "ItemController") {
                            items.push_back(child);
                            const json* seat = dump.Object(slot.get<std::string>());
                            EXPECT_TRUE(seat && Distance((*child)["position"], (*seat)["position"]) < 1e-3f)
                                << (*child)["path"] << " at " << (*child)["position"] << " is not in its slot";
                        }
        slots.push_back(items);
    }
    return slots;
}

// Whether a world point lies inside the trigger box of the object at `path` (axis-aligned,
// unscaled, as the scene places its zones).
bool InsideBox(const Dump& dump, const std::string& path, const json& point) {
    const json* zone = dump.Object(path);
    const json* box = dump.Fields(path, "BoxCollider");
    if (!zone || !box) return false;
    for (int axis = 0; axis < 3; ++axis) {
        const float centre = (*zone)["position"][axis].get<float>() + (*box)["center"][axis].get<float>();
        const float half = (*box)["size"][axis].get<float>() / 2.0f;
        const float p = point[axis].get<float>();
        if (p < centre - half || p > centre + half) return false;
    }
    return true;
}

void ExpectCleanRun(const Result& r) {
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("scene 1 loaded (scenes/factory.json)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("loading finished"), std::string::npos) << r.out;
}

}  // namespace

TEST(WorkshopRun, PlayerFeedsThePressFromTheTruckPileAndWalksOffWithItsParts) {
    testing_support::TempDir dir;
    // The same script, stopped at 10 s while the player walks from the pile to the press, and
    // run to its end at 28 s. Runs replay bit for bit, so the first is a snapshot of the second.
    const Result carrying = Play("workshop_run.jsonl", 600, dir.File("carrying.db"), dir.File("carrying.json"));
    const Result end = Play("workshop_run.jsonl", 1680, dir.File("end.db"), dir.File("end.json"));
    ExpectCleanRun(carrying);
    ExpectCleanRun(end);
    EXPECT_EQ(end.out.find("factory: input:"), std::string::npos) << "the script only steers: " << end.out;
    EXPECT_NE(end.out.find("stopped after 1680 frames"), std::string::npos) << end.out;
    EXPECT_NE(end.out.find("money: 90"), std::string::npos) << end.out;

    const Dump during(ReadJson(dir.File("carrying.json")));
    const Dump after(ReadJson(dir.File("end.json")));
    ASSERT_TRUE(during.Valid());
    ASSERT_TRUE(after.Valid());

    // The scene's wiring, as the run relies on it.
    const json* truck = after.Fields("MaterialPlace/Truck", "TruckController");
    const json* input = after.Fields("Machine/InputZone", "AddMaterialToMachine");
    const json* stack = after.Fields("Player", "PlayerStackController");
    const json* hub = after.Fields("SceneHub", "UISecondManager");
    ASSERT_TRUE(truck && input && stack && hub);
    const int packages = (*truck)["maxPackageCount"].get<int>();
    const int capacity = (*stack)["maxStackCountBase"].get<int>();
    const std::string rawLevel = (*input)["levelMachine"].get<std::string>();
    const std::string boxParent = (*hub)["boxParent"].get<std::string>();
    const std::string marker = (*hub)["max_UI"].get<std::string>();
    ASSERT_GT(packages, 0);
    ASSERT_GT(capacity, 0);
    EXPECT_GE((*stack)["stackTransform"].size(), 14u);
    EXPECT_GE((*stack)["stackTransformPalet"].size(), 28u);
    for (const char* list : {"stackTransform", "stackTransformPalet"})
        for (const json& slot : (*stack)[list]) {
            ASSERT_TRUE(slot.is_string()) << list << " names every slot";
            EXPECT_EQ(slot.get<std::string>().rfind("Player/", 0), 0u) << slot << " is on the player";
        }

    // At 10 s: the truck's first delivery lay on the pile, and the player carries a full stack
    // of it, one raw block per slot from the bottom up.
    {
        const json* pile = during.Fields("MaterialPlace", "MaterialPlaceController");
        ASSERT_TRUE(pile);
        const std::size_t onPile = (*pile)["singleMaterial"].size();
        for (const json& item : (*pile)["singleMaterial"])
            EXPECT_EQ(item.get<std::string>().rfind(boxParent + "/", 0), 0u) << "delivered under the hub's box parent";
        const auto slots = Carried(during);
        ASSERT_GE(slots.size(), static_cast<std::size_t>(capacity));
        int carried = 0;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            ASSERT_EQ(slots[i].size(), i < static_cast<std::size_t>(capacity) ? 1u : 0u) << "slot " << i;
            for (const json* item : slots[i]) {
                EXPECT_EQ((*item)["tag"], "convertable") << (*item)["path"];
                EXPECT_EQ(LevelOf(*item, "s_itemLevel"), rawLevel) << "the press's raw material";
                ++carried;
            }
        }
        EXPECT_EQ(carried, capacity);
        // The stack's own list names the same items, bottom first, and its capacity is the base one.
        const json* held = during.State("Player", "PlayerStackController");
        ASSERT_TRUE(held);
        EXPECT_EQ((*held)["maxStackCount"], capacity);
        ASSERT_EQ((*held)["stackedMaterials"].size(), static_cast<std::size_t>(capacity));
        for (int i = 0; i < capacity; ++i)
            EXPECT_EQ((*held)["stackedMaterials"][i], (*slots[static_cast<std::size_t>(i)][0])["path"]) << "slot " << i;
        EXPECT_EQ(onPile + static_cast<std::size_t>(carried), static_cast<std::size_t>(packages))
            << "a whole delivery, part of it picked up";
        EXPECT_EQ(RawOfLevel(during, rawLevel), static_cast<std::size_t>(packages)) << "nothing else is the press's";
        EXPECT_TRUE(during.Tagged("nonconvertable").empty()) << "nothing was pressed yet";
        const json* machine = during.Fields("Machine", "MachineController");
        ASSERT_TRUE(machine);
        EXPECT_TRUE((*machine)["convertedMaterials"].empty());
        const json* full = during.Object(marker);
        ASSERT_TRUE(full);
        EXPECT_TRUE((*full)["active"].get<bool>()) << "the stack-full marker shows on a full stack";
        const json* back = during.Object((*stack)["backPalet"].get<std::string>());
        ASSERT_TRUE(back);
        EXPECT_TRUE((*back)["active"].get<bool>()) << "the back carrier shows while carrying";
        const json* player = during.Object("Player");
        ASSERT_TRUE(player);
        EXPECT_FALSE(InsideBox(during, "MaterialPlace", (*player)["position"]));
        EXPECT_FALSE(InsideBox(during, "Machine/InputZone", (*player)["position"]));
    }

    // At 28 s: the press took every block the player brought and made one part of each; the
    // player carries them all, away from the output zone, and the pressed blocks are gone.
    {
        const auto slots = Carried(after);
        ASSERT_GE(slots.size(), static_cast<std::size_t>(capacity));
        std::string partLevel;
        int parts = 0;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            ASSERT_EQ(slots[i].size(), i < static_cast<std::size_t>(capacity) ? 1u : 0u) << "slot " << i;
            for (const json* item : slots[i]) {
                EXPECT_EQ((*item)["tag"], "nonconvertable") << (*item)["path"];
                const std::string level = LevelOf(*item, "f_itemLevel");
                if (partLevel.empty()) partLevel = level;
                EXPECT_EQ(level, partLevel) << "one kind of part";
                ++parts;
            }
        }
        EXPECT_EQ(parts, capacity) << "one part for each block carried in";
        EXPECT_NE(partLevel, "f_level0") << "a part names the car stage it serves";
        EXPECT_EQ(after.Tagged("nonconvertable").size(), static_cast<std::size_t>(parts)) << "no part elsewhere";

        const json* machine = after.Fields("Machine", "MachineController");
        const json* output = after.Fields("Machine/OutputZone", "GetMaterialFromMachine");
        const json* belt = after.State("Machine/Belt", "UVAnimationMachine");
        const json* station = after.Fields("Machine/UpgradeStation", "MachineUpgradeUIOpener");
        ASSERT_TRUE(machine && output && belt && station);
        EXPECT_TRUE((*machine)["convertedMaterials"].empty()) << "every block was pressed";
        const json* press = after.State("Machine", "MachineController");
        ASSERT_TRUE(press);
        EXPECT_EQ((*press)["isMachineWorking"], false) << "idle once its input ran out";
        EXPECT_TRUE((*output)["singleMaterial"].empty()) << "every part was taken";
        EXPECT_GT((*belt)["offSet"].get<float>(), 0.0f) << "the belt scrolled while the press worked";
        EXPECT_EQ((*input)["maxConvertedMaterial"].get<int>(), (*station)["machineMaxStackCountStartValue"].get<int>())
            << "the input zone's capacity is the one the station applies at level 0 once revealed";

        const json* pile = after.Fields("MaterialPlace", "MaterialPlaceController");
        ASSERT_TRUE(pile);
        const std::size_t onPile = (*pile)["singleMaterial"].size();
        EXPECT_GE(onPile, static_cast<std::size_t>(packages)) << "the truck came back and refilled the pile";
        const json* truckState = after.State("MaterialPlace/Truck", "TruckController");
        const json* binState = after.State("TrashCan", "TrashCanController");
        ASSERT_TRUE(truckState && binState);
        EXPECT_EQ((*truckState)["isTruckAlreadyMoving"], false) << "parked again after the refill";
        EXPECT_EQ((*binState)["_time"], 0.0) << "the player never stood in the bin";
        EXPECT_EQ(RawOfLevel(after, rawLevel), onPile) << "the pressed blocks were destroyed";

        const json* player = after.Object("Player");
        ASSERT_TRUE(player);
        EXPECT_FALSE(InsideBox(after, "Machine/OutputZone", (*player)["position"])) << "walked off";
        const json* full = after.Object(marker);
        ASSERT_TRUE(full);
        EXPECT_TRUE((*full)["active"].get<bool>());
    }

    // No car was built: the upgrade stations stay hidden, so the starting money cannot go on
    // upgrades, and they never came to life to write their keys. The movement writes its own.
    const json save = SaveKeys(dir.File("end.db"));
    ASSERT_TRUE(save.is_object()) << "the save dumps as JSON";
    const json* station = after.Fields("Machine/UpgradeStation", "MachineUpgradeUIOpener");
    ASSERT_TRUE(station);
    const std::string name = (*station)["machine_upgrade_name"].get<std::string>();
    ASSERT_FALSE(name.empty());
    for (const char* hidden : {"Machine/UpgradeStation", "UpgradeDesk"}) {
        const json* o = after.Object(hidden);
        ASSERT_TRUE(o) << hidden;
        EXPECT_FALSE((*o)["active"].get<bool>()) << hidden << " is hidden until the first car";
    }
    EXPECT_EQ(Key(save, "speedUpgrade"), Entry("float", 0.0)) << save.dump(1);
    EXPECT_FALSE(save.contains("caruretildi"));
    for (const std::string& unwritten :
         {std::string("maxCollectedLevel"), "maxCollectedLevel" + name, "upgSpeed" + name, std::string("upgradeSpeed"),
          std::string("maxCollected"), "speedUpgrade" + name, "maxCollected" + name})
        EXPECT_FALSE(save.contains(unwritten)) << unwritten;
    EXPECT_EQ(Key(save, "Score"), Entry("int", 90));
}

TEST(WorkshopRun, CharacterDeskSellsACapacityLevelThroughItsPanel) {
    testing_support::TempDir dir;
    const Result r = PlayAfterTheFirstCar("workshop_desk.jsonl", 400, dir.File("p.db"), dir.File("world.json"));
    ExpectCleanRun(r);
    EXPECT_NE(r.out.find("money: 40"), std::string::npos) << "the capacity level cost 50: " << r.out;
    // 40 left is below the speed level's 50: the purchase turned the speed button off.
    EXPECT_NE(r.out.find("no active, interactable button at \"UI/CharacterUpgradePanel/SpeedButton\""),
              std::string::npos)
        << r.out;

    const json save = SaveKeys(dir.File("p.db"));
    ASSERT_TRUE(save.is_object());
    EXPECT_EQ(Key(save, "maxCollectedLevel"), Entry("int", 1)) << save.dump(1);
    EXPECT_EQ(Key(save, "maxCollected"), Entry("int", 2)) << save.dump(1);
    EXPECT_EQ(Key(save, "Score"), Entry("int", 40));
    EXPECT_FALSE(save.contains("upgradeSpeed"));

    const Dump dump(ReadJson(dir.File("world.json")));
    ASSERT_TRUE(dump.Valid());
    const json* desk = dump.Fields("UpgradeDesk", "UpgradeCharacterSystem");
    ASSERT_TRUE(desk);
    const json* panel = dump.Object((*desk)["uiOpen"].get<std::string>());
    ASSERT_TRUE(panel);
    EXPECT_TRUE((*panel)["active"].get<bool>()) << "open while the player stands at the desk";
    const json* price = dump.Fields((*desk)["moneyTxtCapasity"]["object"].get<std::string>(), "Text");
    ASSERT_TRUE(price);
    EXPECT_EQ((*price)["text"], "150") << "the next capacity level's price";
    const json* slider = dump.Fields((*desk)["sliderCapacity"]["object"].get<std::string>(), "Slider");
    ASSERT_TRUE(slider);
    EXPECT_FLOAT_EQ((*slider)["value"].get<float>(), 1.0f);
}

TEST(WorkshopRun, PressStationOpensAfterTheHoldAndSellsASpeedLevel) {
    testing_support::TempDir dir;
    const Result r = PlayAfterTheFirstCar("workshop_press_station.jsonl", 370, dir.File("p.db"), dir.File("world.json"));
    ExpectCleanRun(r);
    EXPECT_EQ(r.out.find("factory: input:"), std::string::npos) << "the panel's button was live: " << r.out;
    EXPECT_NE(r.out.find("money: 40"), std::string::npos) << r.out;

    const Dump dump(ReadJson(dir.File("world.json")));
    ASSERT_TRUE(dump.Valid());
    const json* station = dump.Fields("Machine/UpgradeStation", "MachineUpgradeUIOpener");
    ASSERT_TRUE(station);
    const std::string name = (*station)["machine_upgrade_name"].get<std::string>();
    const json save = SaveKeys(dir.File("p.db"));
    ASSERT_TRUE(save.is_object());
    EXPECT_EQ(Key(save, "upgSpeed" + name), Entry("float", 1.0)) << save.dump(1);
    EXPECT_EQ(Key(save, "speedUpgrade" + name), Entry("float", 0.5)) << save.dump(1);
    EXPECT_EQ(Key(save, "maxCollectedLevel" + name), Entry("int", 0)) << save.dump(1);

    const json* panel = dump.Object((*station)["uiSection"].get<std::string>());
    ASSERT_TRUE(panel);
    EXPECT_TRUE((*panel)["active"].get<bool>()) << "shown after the 1 s hold";
    const json* ring = dump.Fields((*station)["circleLoading"]["object"].get<std::string>(), "Image");
    ASSERT_TRUE(ring);
    EXPECT_FLOAT_EQ((*ring)["fillAmount"].get<float>(), 1.0f);
    const json* level = dump.Fields((*station)["Level_TxtSpeed"]["object"].get<std::string>(), "Text");
    const json* price = dump.Fields((*station)["moneyTxtSpeed"]["object"].get<std::string>(), "Text");
    ASSERT_TRUE(level && price);
    EXPECT_EQ((*level)["text"], "1");
    EXPECT_EQ((*price)["text"], "100") << "the next speed level's price";
}

TEST(WorkshopRun, UpgradeStationsWaitForTheFirstCar) {
    testing_support::TempDir dir;
    // The desk's walk and clicks on a new game: the desk is not there, nothing is sold.
    const Result r = Play("workshop_desk.jsonl", 400, dir.File("p.db"), dir.File("world.json"));
    ExpectCleanRun(r);
    EXPECT_NE(r.out.find("no active, interactable button at \"UI/CharacterUpgradePanel/CapacityButton\""),
              std::string::npos)
        << r.out;
    const json save = SaveKeys(dir.File("p.db"));
    ASSERT_TRUE(save.is_object());
    EXPECT_EQ(Key(save, "Score"), Entry("int", 90)) << "the starting money is kept for the machines";
    EXPECT_FALSE(save.contains("maxCollected"));
}
