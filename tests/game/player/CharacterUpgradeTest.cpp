/*
 * Runs the upgrade desk against a small live scene and checks what its two purchases do to money,
 * saved levels, the player's components and the panel. Start fills the store, builds the player
 * and the desk and runs two frames, so a test calls it before anything else; the pointers in the
 * fixture are null until then. Enter and Leave move the player into and out of the desk's trigger
 * box, and the purchase methods are called directly on the desk. Results are read back from the
 * store, the labels, the sliders, the button states and a counter on the desk event.
 */
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/VoidEvent.h"
#include "game/player/PlayerMovement.h"
#include "game/player/PlayerStackController.h"
#include "game/player/UpgradeCharacterSystem.h"
#include "game/presentation/CameraController.h"
#include "tests/game/player/PlayerTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "support/CaseName.h"

using engine::SceneObject;
using engine::vec3;
using player_test::GameScene;
using VoidEvent = EventScripts::GameAssets::GameEvents::VoidEvent;

namespace {

const vec3 kDeskAt{20.0f, 0.0f, 0.0f};

// The desk with its panel (two buttons, each the parent of its price label, and two sliders),
// and the player standing away from it.
class UpgradeDesk : public ::testing::Test {
protected:
    // The saved state a run starts from.
    void Start(int money, int capacityLevel, int speedLevel) {
        // The scene owns the world, and the raw pointers kept by the fixture point into that
        // world, so they are usable only while this scene lives.
        scene = std::make_unique<GameScene>(money);
        engine::World& world = scene->world;
        // Saved values go in before any component exists, because the components take their
        // starting values from the store. Level 0 leaves the keys out, which is how a first run
        // looks. Level 1 saves a capacity of 2, and level 4 saves 8.
        if (capacityLevel > 0) {
            world.Store().SetInt("maxCollectedLevel", capacityLevel);
            world.Store().SetInt("maxCollected", 2 * capacityLevel);
        }
        // The speed level is saved as a float, next to the bonus it stands for: level 3 gives 0.25
        // x 3 = 0.75. Both keys must agree, since the desk works from the level and PlayerMovement
        // from the bonus.
        if (speedLevel > 0) {
            world.Store().SetFloat("upgradeSpeed", static_cast<float>(speedLevel));
            world.Store().SetFloat("speedUpgrade", 0.25f * static_cast<float>(speedLevel));
        }
        world.CreateObject("CameraRig").AddComponent<CameraController>();
        world.CreateObject("Joystick").AddComponent<engine::Joystick>();

        player = &world.CreateObject("Player");
        player->tag = TagManager::PLAYER_TAG;
        player->AddComponent<engine::CharacterMover>();
        movement = &player->AddComponent<PlayerMovement>();
        stack = &player->AddComponent<PlayerStackController>();
        SceneObject& fxObject = world.CreateObject("Fx", player);
        // The object stays inactive until playOnAwake is off. Otherwise the effect could start on
        // its own, and the checks on IsPlaying would no longer show whether a purchase started it.
        fxObject.SetActive(false);
        fx = &fxObject.AddComponent<engine::ParticleSystem>();
        fx->playOnAwake = false;
        fxObject.SetActive(true);
        stack->particleUpgrade = fx;

        SceneObject& deskObject = world.CreateObject("UpgradeDesk");
        deskObject.SetPosition(kDeskAt);
        auto& box = deskObject.AddComponent<engine::BoxCollider>();
        box.size = vec3(3.0f, 2.0f, 3.0f);
        box.isTrigger = true;
        desk = &deskObject.AddComponent<UpgradeCharacterSystem>();
        panel = &world.CreateObject("Panel");
        // Hidden from the start, so an active panel in a test can only mean that the desk opened
        // it.
        panel->SetActive(false);
        desk->uiOpen = panel;
        speedLabel = &Label("Speed");
        capacityLabel = &Label("Capacity");
        desk->moneyTxtSpeed = speedLabel;
        desk->moneyTxtCapasity = capacityLabel;
        desk->sliderSpeed = &Slider("SpeedSlider");
        desk->sliderCapacity = &Slider("CapacitySlider");
        deskEvent = std::make_shared<VoidEvent>();
        // The listener captures the fixture and only counts, which lets a test tell one raise from
        // two.
        deskEvent->AddListener(Callback<>(&deskEvent, 1, [this] { ++deskEvents; }));
        desk->upgradeDeskEvent = deskEvent;
        // These frames let the components do their first-frame work, such as the desk writing the
        // capacity level, before a test looks at anything.
        scene->Steps(2);
    }

    // The label is made a child of its button because the desk's buttons are reached through their
    // price labels. On climbs the same way, so this nesting must be kept.
    engine::Text& Label(const std::string& name) {
        SceneObject& button = scene->world.CreateObject(name + "Button", panel);
        button.AddComponent<engine::Button>();
        SceneObject& label = scene->world.CreateObject(name + "Price", &button);
        return label.AddComponent<engine::Text>();
    }
    engine::Slider& Slider(const std::string& name) {
        auto& s = scene->world.CreateObject(name, panel).AddComponent<engine::Slider>();
        // The maximum equals the top level, so a slider's value can be compared with a level
        // directly, without scaling.
        s.maxValue = 4.0f;
        return s;
    }

    // Setting the position alone reports no contact; the frames that follow let the trigger notice
    // the player.
    void Enter() {
        player->SetPosition(kDeskAt);
        scene->Steps(2);
    }
    void Leave() {
        // The origin is 20 units from the desk's centre and the box is only 3 wide, so the player
        // is well clear of it.
        player->SetPosition(vec3(0.0f));
        scene->Steps(2);
    }

    // Works only for labels built by Label: a label without a parent, or a parent without a
    // Button, would mean a null dereference here.
    static bool On(const engine::Text* label) {
        return label->Owner().Parent()->GetComponent<engine::Button>()->IsInteractable();
    }
    int Money() const { return scene->uiManager->Score(); }
    engine::ProgressStore& Store() const { return scene->world.Store(); }

    std::unique_ptr<GameScene> scene;
    SceneObject* player = nullptr;
    PlayerMovement* movement = nullptr;
    PlayerStackController* stack = nullptr;
    engine::ParticleSystem* fx = nullptr;
    UpgradeCharacterSystem* desk = nullptr;
    SceneObject* panel = nullptr;
    engine::Text* speedLabel = nullptr;
    engine::Text* capacityLabel = nullptr;
    std::shared_ptr<VoidEvent> deskEvent;
    int deskEvents = 0;
};

TEST_F(UpgradeDesk, TheMoneyNeededByLevelFollowsThePriceTable) {
    Start(0, 0, 0);
    // Levels 0 to 5 have a price and levels past the table give 0. A price does not mean the level
    // is for sale: level 4 costs 500 here, yet the panel shows MAX at level 4.
    const std::pair<int, int> table[] = {{0, 50},  {1, 150}, {2, 250}, {3, 500},
                                         {4, 500}, {5, 600}, {6, 0},   {9, 0}};
    for (const auto& [level, money] : table)
        EXPECT_EQ(desk->MoneyToBuy(level), money) << "level " << level;
}

TEST_F(UpgradeDesk, TheFirstFrameWritesTheCapacityLevelButNotTheSpeedLevel) {
    Start(0, 0, 0);
    EXPECT_TRUE(Store().HasKey("maxCollectedLevel"));
    // The fallback of -1 differs from the expected 0, so this passes only if 0 was really stored.
    EXPECT_EQ(Store().GetInt("maxCollectedLevel", -1), 0);
    EXPECT_FALSE(Store().HasKey("upgradeSpeed"));
}

struct OpeningCase {
    int money;
    bool capacityOn;
};

// The parameter name generator turns this text into the test's name, so it must hold only letters,
// digits and underscores and differ between cases, as Money149 and Money150 do.
void PrintTo(const OpeningCase& c, std::ostream* os) { *os << "Money" << c.money; }

class UpgradeDeskOpening : public UpgradeDesk, public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(UpgradeDeskOpening, ShowsTheNextPriceAndTurnsOffWhatCannotBePaid) {
    // Capacity level 1 costs 150 and speed level 0 costs 50. Both amounts cover the speed price,
    // so only the capacity button may differ between the cases.
    Start(GetParam().money, 1, 0);
    Enter();
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(capacityLabel->GetText(), "150");
    EXPECT_EQ(speedLabel->GetText(), "50");
    EXPECT_EQ(desk->sliderCapacity->Value(), 1.0f);
    EXPECT_EQ(desk->sliderSpeed->Value(), 0.0f);
    EXPECT_EQ(On(capacityLabel), GetParam().capacityOn);
    EXPECT_TRUE(On(speedLabel));
}

// The two amounts sit on either side of the price of 150: one short turns the button off, the
// exact sum leaves it on.
INSTANTIATE_TEST_SUITE_P(Money, UpgradeDeskOpening,
                         ::testing::Values(OpeningCase{149, false}, OpeningCase{150, true}), testing::PrintToStringParamName());

TEST_F(UpgradeDesk, ACapacityPurchaseAt150PaysRaisesTheLevelAndTheStackAndShowsTheNextPrice) {
    Start(150, 1, 0);
    // The limit is 6 plus the saved capacity: 6 + 2 = 8 now, and 6 + 4 = 10 once level 2 is
    // bought.
    ASSERT_EQ(stack->maxStackCount, 8);
    Enter();
    desk->MaxFollowerCapasityUpgrade();
    EXPECT_EQ(Money(), 0);
    // Money is held by the UI manager and also saved, so both are checked; a purchase that updated
    // just one of them would be undone or missed on the next run.
    EXPECT_EQ(Store().GetInt("Score", -1), 0);
    EXPECT_EQ(Store().GetInt("maxCollectedLevel", -1), 2);
    EXPECT_EQ(Store().GetInt("maxCollected", -1), 4);
    EXPECT_EQ(stack->maxStackCount, 10);
    EXPECT_EQ(capacityLabel->GetText(), "250");
    EXPECT_EQ(desk->sliderCapacity->Value(), 2.0f);
    EXPECT_FALSE(On(capacityLabel));
    EXPECT_FALSE(On(speedLabel)) << "0 money buys no speed level either";
    EXPECT_TRUE(fx->IsPlaying()) << "the upgrade effect plays";
}

TEST_F(UpgradeDesk, TheFourthSpeedPurchaseCosts500AndReachesTheTop) {
    // Level 3 costs 500, so 520 leaves 20. The bonus goes from 3 x 0.25 = 0.75 to 4 x 0.25 = 1.
    Start(520, 0, 3);
    ASSERT_EQ(movement->upgrade_speed, 0.75f);
    Enter();
    EXPECT_EQ(speedLabel->GetText(), "500");
    desk->SpeedUpgrade();
    EXPECT_EQ(Money(), 20);
    EXPECT_EQ(Store().GetFloat("upgradeSpeed", -1.0f), 4.0f);
    EXPECT_EQ(Store().GetFloat("speedUpgrade", -1.0f), 1.0f);
    EXPECT_EQ(movement->upgrade_speed, 1.0f) << "the bonus applies at once";
    EXPECT_EQ(speedLabel->GetText(), "MAX");
    EXPECT_FALSE(On(speedLabel));
    EXPECT_EQ(desk->sliderSpeed->Value(), 4.0f);

    // The call goes past the disabled button, so the method itself has to refuse.
    desk->SpeedUpgrade();
    EXPECT_EQ(Money(), 20) << "nothing more to buy";
    EXPECT_EQ(Store().GetFloat("upgradeSpeed", -1.0f), 4.0f);
}

TEST_F(UpgradeDesk, SpeedLevelsWalkThePriceTableAndTheBonusGrowsByAQuarter) {
    // The money is exactly the sum of the four prices, 50 + 150 + 250 + 500, so the balance runs
    // 900, 750, 500, 0 and the last purchase is made with the exact price.
    Start(950, 0, 0);
    Enter();
    const int prices[] = {50, 150, 250, 500};
    int money = 950;
    for (int level = 0; level < 4; ++level) {
        desk->SpeedUpgrade();
        money -= prices[level];
        EXPECT_EQ(Money(), money) << "level " << level;
        // The loop counts the level before the purchase, hence the added one: the first purchase
        // brings the bonus to 0.25, the fourth to 1.
        EXPECT_FLOAT_EQ(Store().GetFloat("speedUpgrade", -1.0f), 0.25f * static_cast<float>(level + 1));
    }
    EXPECT_EQ(Money(), 0);
}

TEST_F(UpgradeDesk, AtTheTopCapacityLevelTheDeskShowsMaxAndThePressChangesNothing) {
    // With 600 the player could pay the 500 that MoneyToBuy gives for level 4, so it is the top
    // level that stops the purchase, not a lack of money.
    Start(600, 4, 0);
    Enter();
    EXPECT_EQ(capacityLabel->GetText(), "MAX");
    EXPECT_FALSE(On(capacityLabel));
    desk->MaxFollowerCapasityUpgrade();
    EXPECT_EQ(Money(), 600);
    EXPECT_EQ(Store().GetInt("maxCollectedLevel", -1), 4);
    EXPECT_EQ(Store().GetInt("maxCollected", -1), 8);
    EXPECT_FALSE(fx->IsPlaying());
}

TEST_F(UpgradeDesk, TooLittleMoneyOnlyTurnsTheButtonOff) {
    // One short of 50, the first price of both upgrades.
    Start(49, 0, 0);
    Enter();
    EXPECT_FALSE(On(speedLabel));
    desk->SpeedUpgrade();
    desk->MaxFollowerCapasityUpgrade();
    EXPECT_EQ(Money(), 49);
    // The speed key stays absent while the capacity level reads 0, because the first frame writes
    // only the capacity level. A refused purchase must leave both as they were.
    EXPECT_FALSE(Store().HasKey("upgradeSpeed"));
    EXPECT_EQ(Store().GetInt("maxCollectedLevel", -1), 0);
    EXPECT_EQ(movement->upgrade_speed, 0.0f);
}

TEST_F(UpgradeDesk, MoneyEarnedWhileOpenTurnsAButtonOnOnlyAtTheNextVisit) {
    Start(40, 0, 0);
    Enter();
    ASSERT_FALSE(On(speedLabel));
    scene->hub->ScoreAdd(10); // 10 x 5
    EXPECT_EQ(Money(), 90);
    // The panel compares money with prices when it opens or after a press, not while it stands
    // open, so 90 does not yet turn on the button for the price of 50.
    EXPECT_FALSE(On(speedLabel));
    Leave();
    Enter();
    EXPECT_TRUE(On(speedLabel));
}

TEST_F(UpgradeDesk, LeavingHidesThePanelAndAlwaysRaisesTheDeskEvent) {
    Start(0, 0, 0);
    Enter();
    EXPECT_TRUE(panel->ActiveSelf());
    // Opening raises nothing; the event belongs to leaving, and it comes even though nothing was
    // bought.
    EXPECT_EQ(deskEvents, 0);
    Leave();
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(deskEvents, 1);
    Enter();
    Leave();
    EXPECT_EQ(deskEvents, 2);
}

TEST_F(UpgradeDesk, OnlyThePlayerOpensTheDesk) {
    Start(500, 0, 0);
    // The tag is changed after the set-up, so the same body with the same components walks in and
    // only the tag can make the desk ignore it.
    player->tag = TagManager::AI_TAG;
    Enter();
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(speedLabel->GetText(), "");
    Leave();
    EXPECT_EQ(deskEvents, 0);
}

} // namespace
