/*
 * Buys and loads machine upgrades at a station and checks the prices, the saved levels, the panel
 * and the effect on the machine. A station's levels live in the progress store under keys that end
 * in its name; capacity raises the input pile's limit and speed raises the press's animation
 * speed. The station's first frame brings saved levels to the machine, so tests step a frame
 * before checking them. Purchases are made by calling the opener directly, while the panel opens
 * for a player held in the zone.
 */
#include "tests/game/production/ProductionFixture.h"

#include <string>
#include <vector>

using namespace production_test;

namespace {

// The upgrade station of a machine with its panel: each price text sits on its buy button.
struct Station {
    MachineUpgradeUIOpener* opener = nullptr;
    engine::Button* speedButton = nullptr;
    engine::Button* capacityButton = nullptr;
    SceneObject* panel = nullptr;
    engine::Image* ring = nullptr;
};

class MachineUpgrades : public ProductionTest {
protected:
    // Builds the station as a child of the machine, so localPosition is relative to it and a
    // second station on the same machine can be placed elsewhere. When it returns, a new name's
    // level keys are in the store as 0, but the machine's limit is unchanged until the next frame.
    Station MakeStation(Machine& m, const std::string& name,
                        const vec3& localPosition = vec3(0.0f, 0.0f, 6.0f)) {
        Station s;
        SceneObject& o = world.NewObjectUnderConstruction("Upgrade" + name, &m.machine->Owner());
        o.SetLocalPosition(localPosition);
        Zone(o);
        auto& opener = o.AddComponent<MachineUpgradeUIOpener>();
        // Goes in before FinishConstruction because the store keys are made from it: "Engine"
        // leads to upgSpeedEngine and maxCollectedLevelEngine.
        opener.machine_upgrade_name = name;
        opener.addMaterialToMachine = m.input;
        s.panel = &world.NewObjectUnderConstruction("Panel", &o);
        s.panel->SetActive(false);
        opener.uiSection = s.panel;
        s.ring = &world.NewObjectUnderConstruction("Ring", &o).AddComponent<engine::Image>();
        s.ring->fillMethod = engine::FillMethod::Radial;
        s.ring->fillAmount = 0.0f;
        opener.circleLoading = s.ring;
        // The opener is given the price text, not the button. The text being a child of the button
        // is the link between them set up here, so the Price object has to stay directly under it.
        SceneObject& speedButton = world.NewObjectUnderConstruction("SpeedButton", s.panel);
        s.speedButton = &speedButton.AddComponent<engine::Button>();
        opener.moneyTxtSpeed =
            &world.NewObjectUnderConstruction("Price", &speedButton).AddComponent<engine::Text>();
        SceneObject& capacityButton = world.NewObjectUnderConstruction("CapacityButton", s.panel);
        s.capacityButton = &capacityButton.AddComponent<engine::Button>();
        opener.moneyTxtCapasity =
            &world.NewObjectUnderConstruction("Price", &capacityButton).AddComponent<engine::Text>();
        opener.Level_TxtSpeed =
            &world.NewObjectUnderConstruction("SpeedLevel", s.panel).AddComponent<engine::Text>();
        opener.Level_TxtCapasity =
            &world.NewObjectUnderConstruction("CapacityLevel", s.panel).AddComponent<engine::Text>();
        opener.upgradeVfx =
            &world.NewObjectUnderConstruction("Vfx", &o).AddComponent<engine::ParticleSystem>();
        opener.upgradeVfx->playOnAwake = false;
        world.FinishConstruction(o);
        s.opener = &opener;
        return s;
    }
    Machine IdleMachine() {
        Machine m = MakeMachine(vec3(0.0f, 0.0f, 10.0f), SecondSectionItems::s_level1);
        m.machine->SetEnabled(false);
        return m;
    }
    float PressSpeed(const Machine& m) { return m.press->GetFloat("anim_speed"); }
};

} // namespace

TEST_F(MachineUpgrades, FivePurchasesPerKindCost1000AndRaiseThePileTo22) {
    Hub();
    Money(2500);
    Machine m = IdleMachine();
    Station s = MakeStation(m, "Engine");
    Frames(1);
    ASSERT_EQ(m.input->maxConvertedMaterial, 12) << "the station's first frame replaces the default of 10";
    EXPECT_EQ(s.opener->moneyTxtSpeed->text, "50");
    EXPECT_EQ(s.opener->moneyTxtCapasity->text, "50");
    EXPECT_EQ(s.opener->Level_TxtSpeed->text, "0");

    const int prices[] = {50, 100, 150, 200, 500};
    int money = 2500;
    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE("capacity level " + std::to_string(level));
        s.opener->MaxFollowerCapasityUpgrade();
        money -= prices[level];
        EXPECT_EQ(Score(), money);
        // The limit is 12 plus 2 per level. Here level is still the old one, so the first pass
        // gives 12 + 2 * 1 = 14 and the fifth gives 22.
        EXPECT_EQ(m.input->maxConvertedMaterial, 14 + 2 * level);
        EXPECT_EQ(world.Store().GetInt("maxCollectedLevelEngine"), level + 1);
        EXPECT_EQ(world.Store().GetInt("maxCollectedEngine"), 2 * (level + 1));
        EXPECT_EQ(s.opener->Level_TxtCapasity->text, std::to_string(level + 1));
        EXPECT_TRUE(s.opener->upgradeVfx->IsPlaying());
    }
    EXPECT_EQ(s.opener->moneyTxtCapasity->text, "MAX");
    EXPECT_FALSE(s.capacityButton->interactable);

    for (int level = 0; level < 5; ++level) {
        SCOPED_TRACE("speed level " + std::to_string(level));
        s.opener->BuyUpgradeSpeed();
        money -= prices[level];
        EXPECT_EQ(Score(), money);
        // The type is checked because a new key starts as the integer 0 and a purchase stores the
        // level as a float.
        EXPECT_EQ(world.Store().TypeOf("upgSpeedEngine"), engine::ProgressStore::Type::Float);
        EXPECT_EQ(world.Store().GetFloat("upgSpeedEngine"), static_cast<float>(level + 1));
        EXPECT_EQ(world.Store().GetFloat("speedUpgradeEngine"), static_cast<float>(level) + 0.5f);
        EXPECT_EQ(PressSpeed(m), static_cast<float>(level + 2)) << "new level + 1";
        EXPECT_EQ(s.opener->Level_TxtSpeed->text, std::to_string(level + 1));
    }
    EXPECT_EQ(s.opener->moneyTxtSpeed->text, "MAX");
    EXPECT_FALSE(s.speedButton->interactable);
    EXPECT_EQ(Score(), 500) << "1000 for each kind";

    // A sixth purchase of either kind changes nothing.
    s.opener->BuyUpgradeSpeed();
    s.opener->MaxFollowerCapasityUpgrade();
    EXPECT_EQ(Score(), 500);
    EXPECT_EQ(m.input->maxConvertedMaterial, 22);
    EXPECT_EQ(world.Store().GetInt("maxCollectedLevelEngine"), 5);
    EXPECT_EQ(world.Store().GetFloat("upgSpeedEngine"), 5.0f);
}

TEST_F(MachineUpgrades, ExactMoneyBuysAndButtonsOffForLackOfMoneyWaitForTheNextHold) {
    Hub();
    Money(50);
    PlayerStackController& stack = Player();
    Machine m = IdleMachine();
    Station s = MakeStation(m, "Glass");
    Frames(1);
    EXPECT_TRUE(s.capacityButton->interactable);
    // Takes the balance from 50 to 0 and moves capacity to a price of 100, while speed still costs
    // 50; neither is within reach now.
    s.opener->MaxFollowerCapasityUpgrade();
    EXPECT_EQ(Score(), 0) << "a player with exactly the price can buy";
    EXPECT_EQ(m.input->maxConvertedMaterial, 14);
    EXPECT_FALSE(s.capacityButton->interactable) << "100 is above what is left";
    EXPECT_FALSE(s.speedButton->interactable)
        << "the refresh after a purchase turns off every button out of reach";

    s.opener->BuyUpgradeSpeed();
    EXPECT_EQ(Score(), 0) << "money below the price buys nothing";
    // The fallback of -1 would show if the key were absent, so 0 here means a stored level 0.
    EXPECT_EQ(world.Store().GetInt("upgSpeedGlass", -1), 0);

    UISecondManager::instance()->ScoreAdd(40); // 200 with the multiplier
    ASSERT_EQ(Score(), 200);
    // 200 covers both next prices, 50 for speed and 100 for capacity, so a button that is still
    // off is waiting for a refresh, not for money.
    EXPECT_FALSE(s.speedButton->interactable) << "no button turns on by itself";
    Enter(stack.Owner(), s.opener->Owner());
    EXPECT_TRUE(s.speedButton->interactable) << "the hold starts with a refresh";
    EXPECT_TRUE(s.capacityButton->interactable);
}

TEST_F(MachineUpgrades, HoldingOneSecondOpensThePanelAndLeavingDrainsTheRing) {
    Hub();
    Money(0);
    PlayerStackController& stack = Player();
    Machine m = IdleMachine();
    Station s = MakeStation(m, "Tire");
    Frames(1);
    Enter(stack.Owner(), s.opener->Owner());
    Seconds(0.5f);
    // Entering steps the world too, so the ring may be slightly past half; 0.05 allows for three
    // frames.
    EXPECT_NEAR(s.ring->fillAmount, 0.5f, 0.05f);
    EXPECT_FALSE(s.panel->ActiveSelf());

    Leave(stack.Owner());
    EXPECT_FALSE(s.panel->ActiveSelf());
    const float drained = s.ring->fillAmount;
    EXPECT_LT(drained, 0.5f);
    Seconds(0.2f);
    EXPECT_EQ(s.ring->fillAmount, 0.0f) << "drained within 0.2 s";
    Seconds(1.0f);
    EXPECT_FALSE(s.panel->ActiveSelf()) << "a hold cut short never opens the panel";

    Enter(stack.Owner(), s.opener->Owner());
    // 0.9 s and then 0.15 s more put the checks on both sides of the one-second mark. This hold
    // starts from a drained ring, so nothing of the first one is credited to it.
    Seconds(0.9f);
    EXPECT_FALSE(s.panel->ActiveSelf());
    Seconds(0.15f);
    EXPECT_TRUE(s.panel->ActiveSelf());
    EXPECT_EQ(s.ring->fillAmount, 1.0f);
    Leave(stack.Owner());
    EXPECT_FALSE(s.panel->ActiveSelf()) << "hidden at once on leaving";
}

TEST_F(MachineUpgrades, SavedLevelsApplyOnTheFirstFrameAndStationsOfOneNameShareThem) {
    Hub();
    Money(1000);
    engine::ProgressStore& store = world.Store();
    // Written before the stations are built, since building fills in missing keys and leaves
    // existing ones alone.
    store.SetFloat("upgSpeedBody", 3.0f);
    store.SetInt("maxCollectedLevelBody", 2);
    Machine m = IdleMachine();
    Station s = MakeStation(m, "Body");
    Machine other = IdleMachine();
    Station fresh = MakeStation(other, "Door");
    EXPECT_EQ(store.TypeOf("upgSpeedDoor"), engine::ProgressStore::Type::Int) << "created as the integer 0";
    EXPECT_EQ(store.GetInt("maxCollectedLevelDoor", -1), 0);
    EXPECT_EQ(store.GetFloat("upgSpeedBody"), 3.0f) << "a saved level is kept";
    EXPECT_EQ(m.input->maxConvertedMaterial, 10);
    Frames(1);

    const float pressDefault = 1.0f; // the press graph's own speed
    EXPECT_EQ(PressSpeed(m), pressDefault + 3.0f);
    // Saved level 2 gives 12 + 2 * 2 = 16.
    EXPECT_EQ(m.input->maxConvertedMaterial, 16);
    EXPECT_EQ(s.opener->Level_TxtSpeed->text, "3");
    EXPECT_EQ(s.opener->moneyTxtSpeed->text, "200");
    EXPECT_EQ(s.opener->moneyTxtCapasity->text, "150");
    EXPECT_EQ(PressSpeed(other), pressDefault);
    EXPECT_EQ(other.input->maxConvertedMaterial, 12);
    EXPECT_EQ(fresh.opener->SpeedLevel(), 0);

    // A second station under the same name sees the first one's purchase.
    Station twin = MakeStation(other, "Body", vec3(0.0f, 0.0f, -6.0f));
    Frames(1);
    s.opener->MaxFollowerCapasityUpgrade();
    // The purchase was made at the other station, yet this one gives 3 at once because the level
    // is shared through the store. Its text and its own machine's limit, 12 + 2 * 3 = 18, are
    // checked after OnTriggerEnable has run.
    EXPECT_EQ(twin.opener->CapacityLevel(), 3);
    twin.opener->OnTriggerEnable();
    EXPECT_EQ(twin.opener->Level_TxtCapasity->text, "3");
    EXPECT_EQ(other.input->maxConvertedMaterial, 18);
}

TEST_F(MachineUpgrades, PricesByLevel) {
    // The index is the level already reached. Level 5 still has a price, 600, although a station
    // at that level shows MAX; the levels checked outside 0 to 5 give 0.
    const int expected[] = {50, 100, 150, 200, 500, 600, 0, 0};
    for (int level = 0; level < 8; ++level)
        EXPECT_EQ(MachineUpgradeUIOpener::MoneyToBuy(level), expected[level]);
    EXPECT_EQ(MachineUpgradeUIOpener::MoneyToBuy(-1), 0);
}
