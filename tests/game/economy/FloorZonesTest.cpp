// The buy zones of the shipped factory floor, loaded as the game loads it (the game state in a
// loader scene bringing the factory in), on a fresh save and on one with the machines bought.
#include "engine/core/Scenes.h"
#include "engine/data/SceneFiles.h"
#include "game/assembly/RailController.h"
#include "game/economy/BuyExtraCarriage.h"
#include "game/economy/BuyMachines.h"
#include "game/economy/BuyPlaceTrigger.h"
#include "tests/game/economy/EconomyFixture.h"

using namespace economy_test;

namespace {

// Saved values stand in for earlier runs here: a test writes its purchase keys first, calls Load,
// then steps 1.5 s for the floor to settle before looking at it.
class FloorZones : public EconomyTest {
protected:
    // The store is filled before the scene list is started, so the scenes see the saved values
    // from their first frame. The loader at index 0 creates only the game state, and the factory
    // is awaited as a result of that.
    void Load() {
        world.log.enabled = false;
        world.Store().SetInt("baslangicpara", 1);
        world.Store().SetInt("Level", 1);
        engine::SceneBuilder loader = [](engine::World& w, std::vector<std::string>&) {
            w.CreateObject("GameState").AddComponent<Managers::UIManager>();
            return true;
        };
        world.scenes.SetList({{"loader", loader}, {"factory", engine::JsonScene("scenes/factory.json")}});
        world.scenes.LoadScene(0);
        // The factory does not appear within the LoadScene call, so frames are stepped until one
        // of its zones can be found, giving up after 10.
        for (int i = 0; i < 10 && !world.FindObject("BuyBodyPress"); ++i)
            Frames(1);
        ASSERT_NE(world.FindObject("BuyBodyPress"), nullptr);
    }
    // Looks at the object's own flag and ignores its parents. A path that finds nothing counts as
    // not active.
    bool Active(const char* path) {
        SceneObject* o = world.FindObject(path);
        return o && o->ActiveSelf();
    }
    // A zone can be bought from only if it is active along with its parents, its box is enabled
    // and its first two children are switched on. An existing zone must therefore have a box
    // collider and at least two children, as these are used without a check.
    bool Touchable(const char* zone) {
        SceneObject* o = world.FindObject(zone);
        return o && o->ActiveInHierarchy() && o->GetComponent<engine::BoxCollider>()->IsEnabled() &&
               o->GetChild(0)->ActiveSelf() && o->GetChild(1)->ActiveSelf();
    }
};

} // namespace

TEST_F(FloorZones, AFreshFloorOffersOnlyTheBodyPressAndHidesTheNewMachines) {
    Load();
    Seconds(1.5f);
    for (const char* machine : {"BodyPress", "GlassCutter", "TireMould", "Rail2", "Rail3"})
        EXPECT_FALSE(Active(machine)) << machine;
    EXPECT_TRUE(Active("Machine")) << "the engine press stands from the start";
    EXPECT_TRUE(Active("Rail1"));
    EXPECT_TRUE(Touchable("BuyBodyPress"));
    EXPECT_EQ(world.FindObject("BuyBodyPress/Label/Price")->GetComponent<engine::Text>()->text, "25");
    // Nothing else may take the starting money before the machines that the first sale needs.
    for (const char* zone : {"BuyGlassCutter", "BuyTireMould", "BuyPallet", "Sales/BuyCashier", "Sales/BuyTestDrive",
                             "BuyRail2", "BuyRail3"})
        EXPECT_FALSE(Touchable(zone)) << zone;
    // The price is set on the zone even while it cannot be touched yet.
    EXPECT_EQ(world.FindObject("BuyTireMould")->GetComponent<BuyMachines>()->MoneyForBuy, 30);
}

TEST_F(FloorZones, MachinesBoughtInAnEarlierRunStandAgainAndTheChainGoesOn) {
    // The save keys equal the machines' object names, and the zone selling each one is the same
    // name with "Buy" in front, which the loop below relies on.
    for (const char* key : {"BodyPress", "GlassCutter", "TireMould"})
        world.Store().SetInt(key, 1);
    Load();
    Seconds(1.5f);
    for (const char* machine : {"BodyPress", "GlassCutter", "TireMould"}) {
        EXPECT_TRUE(Active(machine)) << machine;
        EXPECT_FALSE(Active((std::string("Buy") + machine).c_str())) << machine;
    }
    // The next tier: the cashier, the pallet and the test-drive place.
    EXPECT_TRUE(Touchable("Sales/BuyCashier"));
    EXPECT_TRUE(Touchable("BuyPallet"));
    EXPECT_EQ(world.FindObject("BuyPallet")->GetComponent<BuyExtraCarriage>()->MoneyForBuy, 280);
    EXPECT_TRUE(Touchable("Sales/BuyTestDrive"));
    EXPECT_FALSE(Touchable("BuyRail2")) << "rail 2 follows the test-drive place";
    EXPECT_FALSE(Active("Rail2"));
}

TEST_F(FloorZones, TheTestDrivePlaceBoughtEarlierOpensRailTwo) {
    // The test-drive place is saved under TestCarBought, a key that differs from its zone's name.
    for (const char* key : {"BodyPress", "GlassCutter", "TireMould", "TestCarBought"}) world.Store().SetInt(key, 1);
    Load();
    Seconds(1.5f);
    EXPECT_FALSE(Active("Sales/BuyTestDrive"));
    EXPECT_TRUE(Touchable("BuyRail2"));
    EXPECT_EQ(world.FindObject("BuyRail2/Label/Price")->GetComponent<engine::Text>()->text, "750");
    // Opening the zone does not bring the rail: it stays hidden until it is bought itself.
    EXPECT_FALSE(Active("Rail2"));
    EXPECT_FALSE(Touchable("BuyRail3"));
}

TEST_F(FloorZones, BoughtRailsComeBackRunning) {
    // The rail keys are lower case while the scene objects are Rail2 and Rail3. TestCarBought is
    // left unset, so the rails return on their own keys alone.
    for (const char* key : {"BodyPress", "GlassCutter", "TireMould", "rail2", "rail3"})
        world.Store().SetInt(key, 1);
    Load();
    Seconds(1.5f);
    for (const char* rail : {"Rail2", "Rail3"}) {
        SCOPED_TRACE(rail);
        ASSERT_TRUE(Active(rail));
        // An active object is not enough, since the controller component has its own enabled flag.
        EXPECT_TRUE(world.FindObject(rail)->GetComponent<RailController>()->IsEnabled());
    }
    EXPECT_FALSE(Active("BuyRail2"));
    EXPECT_FALSE(Active("BuyRail3"));
}
