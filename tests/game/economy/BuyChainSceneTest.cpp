// The first steps of the factory's progression written as scene data, as the shipped floor wires
// them: three machine zones in a chain (body press 25, glass cutter 25, tire mould 30), the last
// one revealing the pallet zone. Each later zone starts untouchable and hidden.
#include "engine/core/Scenes.h"
#include "engine/data/LoadError.h"
#include "engine/data/SceneFiles.h"
#include "game/economy/BuyExtraCarriage.h"
#include "game/economy/BuyMachines.h"
#include "tests/game/economy/EconomyFixture.h"
#include "tests/support/TempDir.h"

using namespace economy_test;

namespace {

// The glass cutter, tire mould and pallet zones are active objects with a disabled BoxCollider and
// inactive Label and Sliders, so each waits for the zone that names it in nextObjectToBuy. The
// three machine prices add up to 80.
constexpr const char* kChain = R"({ "objects": [
  { "name": "Hub", "components": [ { "type": "UISecondManager" } ] },
  { "name": "Player", "tag": "Player", "position": [40, 0, 40], "components": [ { "type": "CharacterMover" } ] },
  { "name": "BodyPress", "active": false },
  { "name": "GlassCutter", "active": false },
  { "name": "TireMould", "active": false },
  { "name": "PalletOnDisplay" },
  { "name": "BuyBodyPress", "template": "templates/buy_machine.json", "position": [0, 0, 0],
    "components": [ { "type": "BuyMachines", "placeActivate": "BodyPress", "nextObjectToBuy": "BuyGlassCutter",
                      "MoneyForBuy": 25, "saveName": "BodyPress" } ] },
  { "name": "BuyGlassCutter", "template": "templates/buy_machine.json", "position": [6, 0, 0],
    "components": [ { "type": "BoxCollider", "enabled": false },
                    { "type": "BuyMachines", "placeActivate": "GlassCutter", "nextObjectToBuy": "BuyTireMould",
                      "MoneyForBuy": 25, "saveName": "GlassCutter" } ],
    "children": [ { "name": "Label", "active": false }, { "name": "Sliders", "active": false } ] },
  { "name": "BuyTireMould", "template": "templates/buy_machine.json", "position": [12, 0, 0],
    "components": [ { "type": "BoxCollider", "enabled": false },
                    { "type": "BuyMachines", "placeActivate": "TireMould", "nextObjectToBuy": "BuyPallet",
                      "MoneyForBuy": 30, "saveName": "TireMould" } ],
    "children": [ { "name": "Label", "active": false }, { "name": "Sliders", "active": false } ] },
  { "name": "BuyPallet", "template": "templates/buy_pallet.json", "position": [18, 0, 0],
    "components": [ { "type": "BoxCollider", "enabled": false },
                    { "type": "BuyExtraCarriage", "placeActivate": "PalletOnDisplay", "MoneyForBuy": 250 } ],
    "children": [ { "name": "Label", "active": false }, { "name": "Sliders", "active": false } ] }
] })";

// Takes kChain through a real scene load: Build fills the store and loads, then Buy walks the
// player in and out of a zone.
class BuyChainScene : public EconomyTest {
protected:
    testing_support::TempDir dir;
    SceneObject* player = nullptr;

    // Must stay a void function, because the ASSERT macros in it return without a value. Progress
    // a test wants to find saved has to be in the store before this call.
    void Build(int money) {
        world.Store().SetInt("baslangicpara", 1);
        world.Store().SetInt("Score", money);
        dir.Write("chain.json", kChain);
        std::vector<engine::LoadError> errors;
        // Checked before loading, so a mistake in the text shows as its listed errors and not as a
        // missing player.
        ASSERT_TRUE(engine::CheckScene(world, dir.File("chain.json"), errors)) << engine::JoinErrors(errors);
        // The game state lives in a loader scene and brings the game scene in, as at start-up.
        world.Store().SetInt("Level", 1);
        engine::SceneBuilder loader = [](engine::World& w, std::vector<std::string>&) {
            w.CreateObject("GameState").AddComponent<Managers::UIManager>();
            return true;
        };
        // The loader has to be entry 0, which LoadScene(0) starts; the chain is entry 1, the
        // number stored under Level.
        world.scenes.SetList({{"loader", loader}, {"chain", engine::JsonScene(dir.File("chain.json"))}});
        world.scenes.LoadScene(0);
        // The chain arrives some frames after the loader, so frames run until Player exists. The
        // cap of ten ends the loop when the load fails.
        for (int i = 0; i < 10 && !world.FindObject("Player"); ++i)
            Frames(1);
        player = world.FindObject("Player");
        ASSERT_NE(player, nullptr);
        Frames(1);
    }
    // The path must name an existing object, since the result is dereferenced unchecked. Hidden
    // objects are found too, which the ActiveSelf checks rely on.
    SceneObject& Object(const char* path) { return *world.FindObject(path); }
    void Buy(const char* zone, float seconds) {
        player->SetPosition(Object(zone).Position());
        Seconds(seconds);
        // Stepping out and running NextStep ends the visit, so the next Buy counts as a new entry.
        player->SetPosition(kAway);
        NextStep();
    }
};

} // namespace

TEST_F(BuyChainScene, TheStartingMoneyBuysTheThreeMachinesInTheirOrder) {
    Build(90);
    EXPECT_EQ(Object("BuyBodyPress/Label/Price").GetComponent<engine::Text>()->text, "25");
    EXPECT_FALSE(Object("BuyGlassCutter/Label").ActiveSelf());

    Buy("BuyGlassCutter", 2.0f);
    EXPECT_EQ(Score(), 90) << "a hidden zone cannot be bought out of order";

    // Two seconds cover the one second of waiting and 25 ticks of 1: 90 - 25 = 65.
    Buy("BuyBodyPress", 2.0f);
    EXPECT_EQ(Score(), 65);
    EXPECT_TRUE(Object("BodyPress").ActiveSelf());
    // A bought zone waits about a second before it goes and reveals its successor; without this
    // pause the next zone would still be untouchable.
    Seconds(1.0f);
    EXPECT_FALSE(Object("BuyBodyPress").ActiveSelf());
    EXPECT_TRUE(Object("BuyGlassCutter/Label").ActiveSelf());

    Buy("BuyGlassCutter", 2.0f);
    Seconds(1.0f);
    Buy("BuyTireMould", 2.5f);
    Seconds(1.0f);
    EXPECT_EQ(Score(), 10);
    EXPECT_TRUE(Object("GlassCutter").ActiveSelf());
    EXPECT_TRUE(Object("TireMould").ActiveSelf());
    EXPECT_TRUE(Object("BuyPallet/Label").ActiveSelf()) << "the chain goes on to the pallet";
    for (const char* key : {"BodyPress", "GlassCutter", "TireMould"})
        EXPECT_EQ(world.Store().GetInt(key, 0), 1);
    EXPECT_EQ(Object("BuyPallet").GetComponent<BuyExtraCarriage>()->MoneyForBuy, 250);
}

TEST_F(BuyChainScene, MachinesBoughtInAnEarlierRunAreBackAndTheirZonesGone) {
    // Written before Build, so both zones find their purchase when the scene loads.
    world.Store().SetInt("BodyPress", 1);
    world.Store().SetInt("GlassCutter", 1);
    Build(40);
    Seconds(1.2f);
    EXPECT_TRUE(Object("BodyPress").ActiveSelf());
    EXPECT_TRUE(Object("GlassCutter").ActiveSelf());
    EXPECT_FALSE(Object("TireMould").ActiveSelf());
    EXPECT_FALSE(Object("BuyBodyPress").ActiveSelf());
    EXPECT_FALSE(Object("BuyGlassCutter").ActiveSelf());
    // The reveal also has to run for purchases found in the store, otherwise this zone would stay
    // hidden for good.
    EXPECT_TRUE(Object("BuyTireMould/Label").ActiveSelf());
    EXPECT_TRUE(Object("BuyTireMould").GetComponent<engine::BoxCollider>()->IsEnabled());
    Buy("BuyTireMould", 2.5f);
    EXPECT_EQ(Score(), 10);
}
