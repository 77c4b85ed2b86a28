/*
 * Loads the economy templates from the data directory and checks that their wiring works in a
 * running world, not only that they parse. Load turns a file into a template. The pile and
 * buy-zone tests then instantiate a copy, step frames and move a tagged player body onto it, while
 * the icon and pallet-name tests read the template directly. Results are read back through the
 * saved Score, so Money has to run before anything is collected or bought.
 */
#include "engine/data/LoadError.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/assembly/RailController.h"
#include "game/economy/BuyAITrigger.h"
#include "game/economy/BuyExtraCarriage.h"
#include "game/economy/BuyMachines.h"
#include "game/economy/BuyPlaceTrigger.h"
#include "game/economy/MoneyManager.h"
#include "game/economy/MoneyMovement.h"
#include "game/economy/MoneyTransformer.h"
#include "game/player/StackSO.h"
#include "tests/game/economy/EconomyFixture.h"

using namespace economy_test;

namespace {

class EconomyTemplates : public EconomyTest {
protected:
    // Load errors are reported as non-fatal failures, so a template that still came back can be
    // checked further. A null result has to throw, because the method returns a reference and a
    // fatal gtest assertion cannot be used in a function that returns a value.
    SceneObject& Load(const std::string& file) {
        std::vector<engine::LoadError> errors;
        SceneObject* t = world.Assets().LoadTemplate(file, errors);
        EXPECT_TRUE(errors.empty()) << engine::JoinErrors(errors);
        if (!t) throw std::runtime_error("no template " + file);
        return *t;
    }
};

} // namespace

TEST_F(EconomyTemplates, TheMoneyPileBuildsBillsOfTheBillTemplateAndThePlayerCollectsThem) {
    Money(0);
    SceneObject& pile = world.Instantiate(Load("templates/money_pile.json"), vec3(5.0f, 0.0f, 0.0f),
                                          engine::kIdentityRotation);
    auto* manager = pile.GetComponent<MoneyManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->stackData);
    ASSERT_TRUE(manager->spawnPosition);
    EXPECT_EQ(manager->spawnPosition->Parent(), &pile) << "the drop point is the copy's own";
    // Thirteen is one more than the twelve bills of a full layer, so the last bill opens the
    // second layer directly above the first.
    manager->MoneyCreaterRacing(13);
    // The first bill is placed in the call and the other twelve follow at 0.05 s, which takes 0.6
    // s, so one second covers the whole pile.
    Seconds(1.0f);
    ASSERT_EQ(manager->moneyList.size(), 13u);
    SceneObject& first = *manager->moneyList[0];
    EXPECT_NE(first.GetComponent<MoneyMovement>(), nullptr);
    EXPECT_GT(first.ChildCount(), 0);
    EXPECT_NEAR(manager->moneyList[12]->Position().y - first.Position().y, manager->stackData->y, 1e-4f);

    SceneObject& player = Body("Player", TagManager::PLAYER_TAG);
    player.SetPosition(pile.Position());
    // Bills leave one a frame and score as they leave, not when they land, so 30 frames are plenty
    // for 13 bills.
    Seconds(0.5f);
    EXPECT_EQ(Score(), 13 * 5);
}

TEST_F(EconomyTemplates, TheIconTemplatesAreInterfaceImages) {
    for (const char* file : {"templates/money_2d.json", "templates/coin_2d.json"}) {
        SCOPED_TRACE(file);
        SceneObject& icon = Load(file);
        EXPECT_NE(icon.GetComponent<engine::RectTransform>(), nullptr);
        EXPECT_NE(icon.GetComponent<engine::Image>(), nullptr);
    }
}

// Every kind of zone template is wired to its own label and sliders and can be bought.
TEST_F(EconomyTemplates, EachBuyZoneTemplateShowsItsPriceAndIsBought) {
    Money(1000);
    SceneObject& player = Body("Player", TagManager::PLAYER_TAG);
    struct Case {
        const char* file;
        int price;
    };
    const Case cases[] = {{"templates/buy_place.json", 25},
                          {"templates/buy_machine.json", 25},
                          {"templates/buy_pallet.json", 25},
                          {"templates/buy_worker.json", 25}};
    // Zones stand 6 units apart along x, so the player pays into one at a time. The expected score
    // falls by 25 with each: 975, 950, 925, 900.
    float x = 0.0f;
    int spent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SceneObject& zoneObject =
            world.Instantiate(Load(c.file), vec3(x, 0.0f, 20.0f), engine::kIdentityRotation);
        x += 6.0f;
        BuyZone* zone = zoneObject.GetComponent<BuyZone>();
        ASSERT_NE(zone, nullptr);
        // Each copy gets its own save key, so a purchase stored by one zone cannot mark the next
        // as bought. Since x has already advanced, the names run template_6, template_12,
        // template_18, template_24.
        zone->saveName = std::string("template_") + std::to_string(static_cast<int>(x));
        SceneObject& target = world.CreateObject("Target");
        target.SetActive(false);
        // The field that takes the target belongs to the concrete zone class, so the base pointer
        // is cast to find which one to fill. This happens before the first frame is stepped.
        if (auto* place = dynamic_cast<BuyPlaceTrigger*>(zone)) {
            target.AddComponent<RailController>();
            place->placeActivate = &target;
        } else if (auto* machine = dynamic_cast<BuyMachines*>(zone)) {
            machine->placeActivate = &target;
            machine->nextObjectToBuy = &world.CreateObject("Next");
        } else if (auto* pallet = dynamic_cast<BuyExtraCarriage*>(zone)) {
            pallet->placeActivate = &target;
        } else if (auto* worker = dynamic_cast<BuyAITrigger*>(zone)) {
            worker->AI_ = &target;
        }
        // The zone gets one frame to write its price into the label and sliders before they are
        // read.
        Frames(1);
        ASSERT_TRUE(zone->moneyTxt);
        EXPECT_EQ(zone->moneyTxt->text, std::to_string(c.price));
        ASSERT_TRUE(zone->slider);
        EXPECT_EQ(zone->slider->maxValue, static_cast<float>(c.price));
        ASSERT_TRUE(zone->waitBeforeBuySlider);
        // The waiting slider runs to 100 whatever the price is, unlike the payment slider above.
        EXPECT_EQ(zone->waitBeforeBuySlider->maxValue, 100.0f);
        EXPECT_NE(zoneObject.GetChild(0)->GetComponent<engine::Canvas>(), nullptr);
        EXPECT_NE(zoneObject.GetChild(1)->GetComponent<engine::Canvas>(), nullptr);

        player.SetPosition(zoneObject.Position());
        Seconds(2.0f);
        // The player is moved off before the next zone is built, so nothing is paid while the
        // results are read.
        player.SetPosition(kAway);
        NextStep();
        spent += c.price;
        EXPECT_EQ(Score(), 1000 - spent);
        EXPECT_EQ(zone->phase, BuyZone::Phase::bought);
        EXPECT_FALSE(zoneObject.GetChild(0)->GetComponent<engine::Canvas>()->IsEnabled());
    }
}

TEST_F(EconomyTemplates, ThePalletTemplateCarriesTheSaveNameThatPalletModeReads) {
    // Read from the template itself: no copy is made and no frame is stepped, so this is the name
    // as stored in the data.
    auto* zone = Load("templates/buy_pallet.json").GetComponent<BuyExtraCarriage>();
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->saveName, "PaletSistemi");
}
