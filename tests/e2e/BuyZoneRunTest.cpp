// A headless run of the factory in which the player buys the body press with its starting money.
//
// workshop_buy_press.jsonl, worked out from the scene's positions and the player's 5 m/s
// (1/12 m per frame): frames 60-175 up 9.6 m from the start (-3, -1) to (-3, 8.6), west of the
// engine press; frames 176-211 right 3 m onto the body press's buy zone (0, 8.6), entered at about
// frame 190. The zone waits 1 s, takes 25 ticks of 1 (about frames 250-275), shows the press and
// removes itself 1 s later; the run ends at frame 420.
#include "support/RunFactory.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace {

using nlohmann::json;

json ReadJson(const std::string& path) {
    std::ifstream in(path);
    return json::parse(in, nullptr, false);
}

const json* Object(const json& dump, const std::string& path) {
    if (!dump.is_object() || !dump.contains("objects")) return nullptr;
    for (const json& o : dump["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

const json* ComponentOf(const json* object, const std::string& type) {
    if (!object) return nullptr;
    for (const json& c : (*object)["components"])
        if (c["type"] == type) return &c;
    return nullptr;
}

testing_support::FactoryResult Play(long frames, const std::string& save, const std::string& dumpPath) {
    return testing_support::RunFactory("--headless --fresh --frames " + std::to_string(frames) + " --save " +
                                       save + " --input " + std::string(FACTORY_SOURCE_DIR) +
                                       "/tests/e2e/data/workshop_buy_press.jsonl --dump-world " + dumpPath);
}

} // namespace

TEST(BuyZoneRun, ThePlayerBuysTheBodyPressWithTheStartingMoney) {
    testing_support::TempDir dir;
    const std::string save = dir.File("save.db");

    // Frame 230: standing in the zone, still within its 1 s wait.
    ASSERT_EQ(Play(230, save, dir.File("wait.json")).status, 0);
    const json waiting = ReadJson(dir.File("wait.json"));
    const json* zone = ComponentOf(Object(waiting, "BuyBodyPress"), "BuyMachines");
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ((*zone)["state"]["phase"], "waiting");
    EXPECT_EQ((*zone)["fields"]["MoneyForBuy"], 25);
    EXPECT_EQ((*Object(waiting, "BodyPress"))["active"], false);

    // Frame 420: bought, shown, the zone gone, the next zone of the chain revealed.
    const auto end = Play(420, save, dir.File("end.json"));
    ASSERT_EQ(end.status, 0) << end.out;
    EXPECT_NE(end.out.find("money: 65"), std::string::npos) << end.out;
    const json after = ReadJson(dir.File("end.json"));
    EXPECT_EQ((*Object(after, "BuyBodyPress"))["active"], false);
    EXPECT_EQ((*Object(after, "BodyPress"))["active"], true);
    const json* next = ComponentOf(Object(after, "BuyGlassCutter"), "BoxCollider");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ((*next)["enabled"], true);
    EXPECT_EQ((*Object(after, "BuyGlassCutter/Label"))["active"], true);

    const auto keys = testing_support::RunFactory("--dump-save " + save);
    ASSERT_EQ(keys.status, 0);
    const json saved = json::parse(keys.out, nullptr, false);
    EXPECT_EQ(saved["Score"]["value"], 65);
    EXPECT_EQ(saved["BodyPress"]["value"], 1);
    EXPECT_EQ(saved["BodyPressmfb"]["value"], 0);
}
