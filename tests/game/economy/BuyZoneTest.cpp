/*
 * Drives purchase zones through the frames of a running world and checks the money taken, the
 * progress saved and the objects revealed. MakeZone assembles a zone under construction, the test
 * links it to what it unlocks, and FinishConstruction comes last because a zone may act on saved
 * progress at that moment. A player standing inside then takes it through a wait of about one
 * second, payment in ticks and a delayed removal. The progress store outlives the objects, so a
 * key written before the zone is finished plays the part of an earlier run.
 */
#include "engine/data/WorldDump.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavigationSystem.h"
#include "game/assembly/RailController.h"
#include "game/economy/BuyAITrigger.h"
#include "game/economy/BuyExtraCarriage.h"
#include "game/economy/BuyMachines.h"
#include "game/economy/BuyPlaceTrigger.h"
#include "game/player/PlayerStackController.h"
#include "game/sales/CashDeskController.h"
#include "game/sales/CashierAI.h"
#include "tests/game/economy/EconomyFixture.h"

#include <nlohmann/json.hpp>

using namespace economy_test;

namespace {

// Counts the calls a scene-set call list makes to it.
struct CallCounter : engine::Component {
    int calls = 0;
    void Count() { ++calls; }
    // Makes Count reachable by name; CountCall looks it up under this same string.
    static void Describe(engine::Fields<CallCounter>& f) { f.Method("Count", &CallCounter::Count); }
};

// Default place of a zone, and where the tests put the player to step in.
const vec3 kZoneAt(0.0f, 0.0f, 0.0f);

// What a zone's children hold: child 0 the label, child 1 the sliders.
struct ZoneParts {
    // MakeZone fills these pointers. The world owns the objects, so they must not be used after
    // the zone is destroyed.
    SceneObject* object = nullptr;
    engine::Text* price = nullptr;
    // Runs from 0 to the full price and shows what has been paid: 102 when 198 of 300 is still
    // owed.
    engine::Slider* slider = nullptr;
    // Shows the wait before payment, from 0 to 100 over one second; it drains again when the visit
    // is cut short.
    engine::Slider* wait = nullptr;
    // A purchase disables the two canvases, while a zone later in a chain is hidden by
    // deactivating the objects that carry them.
    engine::Canvas* labelCanvas = nullptr;
    engine::Canvas* sliderCanvas = nullptr;
};

// Shared setup for the zone tests. Scene comes first in a test, since the player and the counter
// that the other helpers use are made there.
class BuyZones : public EconomyTest {
protected:
    // CountCall asks the counter for its type, so the type is registered before a test can create
    // one. The fixture is built anew for each test, so the shared registry gets this registration
    // repeatedly.
    BuyZones() { engine::TypeRegistry::Instance().Register<CallCounter>("TestCallCounter"); }

    SceneObject* player = nullptr;
    CallCounter* counter = nullptr;

    void Scene(int money) {
        Money(money);
        player = &Body("Player", TagManager::PLAYER_TAG);
        counter = &world.CreateObject("Counter").AddComponent<CallCounter>();
    }

    // Builds a list with one call to Count, to be used as a zone's tut_event. Scene must have run,
    // because the counter is dereferenced here.
    engine::CallList CountCall() {
        engine::CallList list;
        engine::Call call;
        call.object = &counter->Owner();
        call.component = counter;
        call.method = counter->Type().FindMethod("Count");
        list.calls.push_back(call);
        return list;
    }

    // A zone under construction: finish it with world.FinishConstruction(*parts.object).
    template <class Z>
    Z& MakeZone(ZoneParts& parts, const std::string& name, int price, const std::string& saveName,
                const vec3& at = kZoneAt) {
        // Created under construction so that the zone does not start before its price, save name
        // and links are set.
        SceneObject& o = world.NewObjectUnderConstruction(name, nullptr);
        o.SetPosition(at);
        Zone(o);
        auto& zone = o.AddComponent<Z>();
        // Label is created before Sliders because the child order matters: swapped, the zone would
        // find the sliders at index 0.
        SceneObject& label = world.NewObjectUnderConstruction("Label", &o);
        parts.labelCanvas = &label.AddComponent<engine::Canvas>();
        parts.price = &world.NewObjectUnderConstruction("Price", &label).AddComponent<engine::Text>();
        SceneObject& sliders = world.NewObjectUnderConstruction("Sliders", &o);
        parts.sliderCanvas = &sliders.AddComponent<engine::Canvas>();
        parts.slider = &world.NewObjectUnderConstruction("Price", &sliders).AddComponent<engine::Slider>();
        parts.wait = &world.NewObjectUnderConstruction("Wait", &sliders).AddComponent<engine::Slider>();
        // Gives the wait slider its full scale, so its value reads as a percentage of the one
        // second.
        parts.wait->maxValue = 100.0f;
        parts.object = &o;
        // Price and save name have to be in place before FinishConstruction, which is when saved
        // progress can be matched against them.
        zone.MoneyForBuy = price;
        zone.saveName = saveName;
        zone.moneyTxt = parts.price;
        zone.slider = parts.slider;
        zone.waitBeforeBuySlider = parts.wait;
        return zone;
    }

    // A rail place: hidden until bought, with its rail component.
    SceneObject& RailPlace(const std::string& name) {
        SceneObject& place = world.CreateObject(name);
        // Hidden before the rail is added, so the component joins a place that is already
        // inactive.
        place.SetActive(false);
        place.AddComponent<RailController>();
        return place;
    }
    static RailController* RailOf(SceneObject& place) { return place.GetComponent<RailController>(); }

    // Finishes the zone itself, unlike MakeZone, so saved values must be in the store before this
    // call. The remaining price is saved under the save name plus "mfb", here "rail2mfb".
    BuyPlaceTrigger& RailZone(ZoneParts& parts, int price, const std::string& saveName = "rail2") {
        auto& zone = MakeZone<BuyPlaceTrigger>(parts, "BuyRail", price, saveName);
        zone.placeActivate = &RailPlace("Rail");
        zone.tut_event = CountCall();
        world.FinishConstruction(*parts.object);
        return zone;
    }

    // The money as the game state holds it; a tick may take it below zero.
    static int GameStateMoney() { return Managers::UIManager::Instance()->Score(); }

    // Frames until the zone's first paying tick, counted from the frame the player walked in.
    int StepInAndCountWait(BuyZone& zone) {
        // Returns the number of frames between the waiting phase and the first change of money.
        // That first tick is already paid on return, so callers count it in.
        player->SetPosition(zone.Owner().Position());
        int frames = 0;
        // Entering is noticed some frames after the move. The cap of ten lets the test go on to
        // fail when the zone never reaches the waiting phase.
        while (zone.phase != BuyZone::Phase::waiting && frames < 10) {
            Frames(1);
            ++frames;
        }
        const int before = Score();
        int wait = 0;
        // At about 60 frames a second, 200 frames is over three times the expected wait. A result
        // of 200 means that no money moved.
        while (Score() == before && wait < 200) {
            Frames(1);
            ++wait;
        }
        return wait;
    }
};

} // namespace

// One row for TickAmount: the price still owed, the tick size in use, and the size expected next.
struct TickCase {
    const char* name;
    int remaining, current, expected;
};

class TickRule : public ::testing::TestWithParam<TickCase> {};

TEST_P(TickRule, FollowsTheRemainingPrice) {
    const TickCase& c = GetParam();
    // TickAmount is called without a zone or a world, so the bands are checked apart from any
    // timing.
    EXPECT_EQ(BuyZone::TickAmount(c.remaining, c.current), c.expected);
}

// The rows sit on the edges of the bands: up to 50 a tick is 1, from 150 to 249 it is 6, from 250
// to 999 it is 10. Between 51 and 149, and from 1000 up, the current size is kept. A price coming
// down from 150 or more therefore goes on paying 6 until it reaches 50 or less.
INSTANTIATE_TEST_SUITE_P(
    Bands, TickRule,
    ::testing::Values(TickCase{"OneIsOne", 1, 7, 1}, TickCase{"FiftyIsOne", 50, 6, 1},
                      TickCase{"FiftyOneKeepsSix", 51, 6, 6}, TickCase{"HundredFortyNineKeepsOne", 149, 1, 1},
                      TickCase{"HundredFiftyIsSix", 150, 1, 6}, TickCase{"TwoFortyNineIsSix", 249, 10, 6},
                      TickCase{"TwoFiftyIsTen", 250, 6, 10}, TickCase{"NineNinetyNineIsTen", 999, 1, 10},
                      TickCase{"ThousandKeepsOne", 1000, 1, 1}, TickCase{"ThousandKeepsTen", 1000, 10, 10},
                      TickCase{"FiveThousandKeepsThree", 5000, 3, 3}),
    [](const ::testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

TEST_F(BuyZones, APriceOf300IsPaidIn86TicksAfterOneSecondAndUnlocksTheRail) {
    Scene(400);
    ZoneParts parts;
    BuyPlaceTrigger& zone = RailZone(parts, 300);
    SceneObject& rail = *zone.placeActivate;
    Frames(1);
    EXPECT_EQ(parts.price->text, "300");
    EXPECT_EQ(parts.slider->maxValue, 300.0f);
    EXPECT_FALSE(RailOf(rail)->IsEnabled()) << "the rail does not run before its place is bought";

    // One second is 60 frames; the range of 58 to 61 leaves room for where in a frame the wait
    // begins and ends.
    const int wait = StepInAndCountWait(zone);
    EXPECT_GE(wait, 58);
    EXPECT_LE(wait, 61) << "money starts to flow after 1 s";
    EXPECT_FLOAT_EQ(parts.wait->Value(), 100.0f);

    // The first tick was paid inside StepInAndCountWait, so the list starts with it; otherwise the
    // count would be one short.
    std::vector<int> ticks{400 - Score()};
    while (zone.phase == BuyZone::Phase::paying && ticks.size() < 200) {
        const int before = Score();
        Frames(1);
        // Frames in which no money moved are left out, so the list holds ticks and not frames.
        if (Score() != before) ticks.push_back(before - Score());
    }
    // Six ticks of 10 take 300 to 240, 32 ticks of 6 take it to 48, and 48 ticks of 1 finish it: 6
    // + 32 + 48 = 86.
    ASSERT_EQ(ticks.size(), 86u);
    EXPECT_EQ(std::count(ticks.begin(), ticks.begin() + 6, 10), 6);
    EXPECT_EQ(std::count(ticks.begin() + 6, ticks.begin() + 38, 6), 32);
    EXPECT_EQ(std::count(ticks.begin() + 38, ticks.end(), 1), 48);
    EXPECT_EQ(Score(), 100);
    EXPECT_EQ(zone.MoneyForBuy, 0);
    EXPECT_EQ(parts.price->text, "0");
    EXPECT_EQ(parts.slider->Value(), 300.0f);
    EXPECT_EQ(world.Store().GetInt("rail2", 0), 1);
    // The canvases go off as soon as the price is paid, while the zone object stays for about
    // another second to finish the unlocking.
    EXPECT_FALSE(parts.labelCanvas->IsEnabled());
    EXPECT_FALSE(parts.sliderCanvas->IsEnabled());
    EXPECT_TRUE(rail.ActiveSelf());
    EXPECT_EQ(counter->calls, 1);

    // Walking out and in again while the place appears buys nothing more.
    player->SetPosition(kAway);
    // The step lets the zone see the player leave; without it the move back would not count as a
    // second entry.
    NextStep();
    player->SetPosition(kZoneAt);
    Seconds(1.2f);
    EXPECT_EQ(Score(), 100);
    EXPECT_FALSE(zone.Owner().ActiveSelf()) << "the zone removes itself";
    // The rail runs once its place has finished appearing, which is why this is checked after the
    // wait and not at the purchase.
    EXPECT_TRUE(RailOf(rail)->IsEnabled());
    EXPECT_FLOAT_EQ(rail.LocalScale().x, 1.0f);
}

// A tick is not cut down to the money at hand: with 3 in hand a tick of 10 leaves -7, and the
// price drops from 400 to 390.
TEST_F(BuyZones, ThreeMoneyAgainst400PaysOneTickOfTenAndStopsWhileThePlayerStands) {
    Scene(3);
    ZoneParts parts;
    BuyPlaceTrigger& zone = RailZone(parts, 400);
    Frames(1);
    StepInAndCountWait(zone);
    // The tick has been paid by now; one further frame lets the zone see that the money is gone
    // and leave the paying phase.
    Frames(1);
    EXPECT_EQ(GameStateMoney(), -7);
    EXPECT_EQ(zone.MoneyForBuy, 390);
    EXPECT_EQ(parts.price->text, "390");
    EXPECT_EQ(parts.slider->Value(), 10.0f);
    EXPECT_EQ(zone.phase, BuyZone::Phase::interrupted);
    Frames(12);
    EXPECT_FLOAT_EQ(parts.wait->Value(), 0.0f) << "the wait slider drains while the player still stands";
    EXPECT_EQ(world.Store().GetInt("rail2mfb", 0), 390) << "the remaining price after the paid tick";

    // Earning 507 on top of -7 gives the 500 checked below.
    Managers::UIManager::Instance()->ScoreAddNumeric(507); // earning while standing starts nothing
    Seconds(2.0f);
    EXPECT_EQ(Score(), 500);
    EXPECT_EQ(zone.MoneyForBuy, 390);
}

// Money is looked at on entry, so the zone stays locked while the player stands there, even after
// 100 is earned. Stepping out and in again starts the purchase.
TEST_F(BuyZones, APlayerWithoutMoneyIsIgnoredUntilTheNextEntry) {
    Scene(0);
    ZoneParts parts;
    BuyPlaceTrigger& zone = RailZone(parts, 25);
    Frames(1);
    player->SetPosition(kZoneAt);
    Seconds(2.0f);
    EXPECT_EQ(zone.phase, BuyZone::Phase::locked);
    Managers::UIManager::Instance()->ScoreAddNumeric(100);
    Seconds(2.0f);
    EXPECT_EQ(zone.MoneyForBuy, 25);
    player->SetPosition(kAway);
    NextStep();
    player->SetPosition(kZoneAt);
    // Covers one second of waiting and 25 ticks of 1, which leaves 100 - 25 = 75.
    Seconds(1.6f);
    EXPECT_EQ(zone.MoneyForBuy, 0) << "25 ticks of 1";
    EXPECT_EQ(Score(), 75);
}

TEST_F(BuyZones, LeavingBeforeOneSecondPaysNothingAndDrainsTheWaitSlider) {
    Scene(100);
    ZoneParts parts;
    BuyPlaceTrigger& zone = RailZone(parts, 25);
    Frames(1);
    player->SetPosition(kZoneAt);
    // Half of the wait, so the slider should be near 50 of 100; the loose bounds absorb a frame or
    // so either way.
    Seconds(0.5f);
    const float reached = parts.wait->Value();
    EXPECT_GT(reached, 40.0f);
    EXPECT_LT(reached, 60.0f);
    player->SetPosition(kAway);
    NextStep();
    // Checked between full and empty, so a slider that jumps straight to 0 on leaving would fail
    // here.
    EXPECT_LT(parts.wait->Value(), reached);
    EXPECT_GT(parts.wait->Value(), 0.0f);
    Frames(12);
    EXPECT_FLOAT_EQ(parts.wait->Value(), 0.0f);
    // Long enough for the abandoned wait to have run out, had it gone on in the background.
    Seconds(1.0f);
    EXPECT_EQ(Score(), 100);
    EXPECT_EQ(zone.MoneyForBuy, 25);
}

TEST_F(BuyZones, LeavingMidPaymentStopsAtOnceAndTheNextVisitWaitsThenContinues) {
    Scene(1000);
    ZoneParts parts;
    BuyPlaceTrigger& zone = RailZone(parts, 300);
    Frames(1);
    StepInAndCountWait(zone);
    // Enough frames for some ticks but not for the whole price. The exact number is not fixed, so
    // the checks below compare price and money with each other.
    Frames(9);
    player->SetPosition(kAway);
    NextStep();
    const int left = zone.MoneyForBuy;
    const int money = Score();
    EXPECT_LT(left, 300);
    EXPECT_EQ(money, 1000 - (300 - left)) << "every tick paid is money taken";
    Seconds(1.0f);
    EXPECT_EQ(zone.MoneyForBuy, left);
    EXPECT_EQ(parts.price->text, std::to_string(left));

    // The time already spent on the first visit does not count: a new entry waits the full second
    // again before paying.
    const int wait = StepInAndCountWait(zone);
    EXPECT_GE(wait, 58);
    Seconds(3.0f);
    EXPECT_EQ(zone.MoneyForBuy, 0);
    // Both visits together take exactly the price: 1000 - 300 = 700.
    EXPECT_EQ(Score(), 700);
}

// Bodies with the worker and customer tags do not start a zone, although there is plenty of money
// and they stand inside well beyond the one second wait.
TEST_F(BuyZones, WorkersAndCustomersStandingInAZoneBuyNothing) {
    Scene(500);
    ZoneParts parts;
    BuyPlaceTrigger& zone = RailZone(parts, 25);
    Frames(1);
    SceneObject& worker = Body("Worker", TagManager::AI_TAG);
    SceneObject& customer = Body("Customer", TagManager::CUSTOMER_TAG);
    worker.SetPosition(kZoneAt);
    // Set slightly aside so the two bodies do not share one point, yet still inside the zone.
    customer.SetPosition(kZoneAt + vec3(0.3f, 0.0f, 0.0f));
    Seconds(3.0f);
    EXPECT_EQ(Score(), 500);
    EXPECT_EQ(zone.MoneyForBuy, 25);
    EXPECT_EQ(zone.phase, BuyZone::Phase::locked);
    EXPECT_FLOAT_EQ(parts.wait->Value(), 0.0f);
}

TEST_F(BuyZones, ARestartMidPurchaseRestoresTheSavedRemainingPrice) {
    Scene(100);
    {
        // The inner scope ends the first run's pointers and references before their objects are
        // destroyed.
        ZoneParts parts;
        BuyPlaceTrigger& zone = RailZone(parts, 300);
        Frames(1);
        StepInAndCountWait(zone);
        Seconds(0.5f);
        // Six ticks of 10 down to 240, then ticks of 6 until the money is gone: the last one
        // takes it below zero.
        ASSERT_EQ(GameStateMoney(), -2);
        ASSERT_EQ(zone.MoneyForBuy, 198);
    }
    // The next run: every object goes, the surviving game state too; the progress store stays.
    const std::vector<SceneObject*> roots = world.Roots();
    // Walks a copy of the root list, since destroying objects while reading the world's own list
    // could change it underfoot.
    for (SceneObject* root : roots) world.Destroy(*root);
    // Destruction takes effect with the frame; the missing UIManager afterwards shows that the old
    // game state is gone.
    Frames(1);
    ASSERT_EQ(Managers::UIManager::Instance(), nullptr);
    Events::Clear();
    // The store still holds the first run's money, so the new amount is written before the second
    // scene is made.
    world.Store().SetInt("Score", 500);
    Scene(500);
    ZoneParts parts;
    BuyPlaceTrigger& zone = RailZone(parts, 300);
    Frames(1);
    EXPECT_EQ(zone.MoneyForBuy, 198);
    // The full price survives apart from the remaining one. The slider needs both: its end is 300
    // and its position 300 - 198 = 102.
    EXPECT_EQ(zone.value, 300);
    EXPECT_EQ(parts.price->text, "198");
    EXPECT_EQ(parts.slider->maxValue, 300.0f);
    EXPECT_EQ(parts.slider->Value(), 102.0f);

    StepInAndCountWait(zone);
    Seconds(3.0f);
    EXPECT_EQ(zone.MoneyForBuy, 0);
    EXPECT_EQ(Score(), 500 - 198) << "the second run pays only what was left";
}

// 9000 is more than the price of 300, so it is brought down to 300. The bounded value is also
// written back, so the store and the zone agree.
TEST_F(BuyZones, ASavedRemainingPriceAboveThePriceIsBoundedWithOneLine) {
    Scene(0);
    world.Store().SetInt("rail2mfb", 9000);
    ZoneParts parts;
    BuyPlaceTrigger& zone = RailZone(parts, 300);
    Frames(1);
    EXPECT_EQ(zone.MoneyForBuy, 300);
    EXPECT_EQ(parts.price->text, "300");
    // Counts the notices that mention the key, so a message repeated on each read or frame would
    // fail.
    EXPECT_EQ(std::count_if(notices.begin(), notices.end(),
                            [](const std::string& l) { return l.find("rail2mfb") != std::string::npos; }),
              1);
    EXPECT_EQ(world.Store().GetInt("rail2mfb"), 300) << "the store holds the price used";
}

TEST_F(BuyZones, ANegativeSavedRemainingPriceCompletesThePurchaseWithOneLine) {
    Scene(0);
    // The lowest int, written as a subtraction because 2147483648 does not fit in an int literal.
    // It is raised to 0, which leaves nothing owed and so completes the purchase.
    world.Store().SetInt("rail2mfb", -2147483647 - 1);
    ZoneParts parts;
    BuyPlaceTrigger& zone = RailZone(parts, 300);
    Frames(1);
    EXPECT_EQ(zone.MoneyForBuy, 0);
    EXPECT_EQ(world.Store().GetInt("rail2", 0), 1) << "paid in full: bought";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "save: \"rail2mfb\" holds -2147483648, outside what the game reaches; using 0");
}

// A zone found bought takes nothing, shows its place at once and then goes through the same
// delayed removal as a fresh purchase.
TEST_F(BuyZones, APlaceBoughtInAnEarlierRunRemovesItselfAfterAboutOneSecondCallingItsEventTwice) {
    Scene(100);
    world.Store().SetInt("rail2", 1);
    ZoneParts parts;
    BuyPlaceTrigger& zone = RailZone(parts, 300);
    SceneObject& rail = *zone.placeActivate;
    Frames(1);
    EXPECT_EQ(counter->calls, 2) << "on activate and on the first frame";
    EXPECT_TRUE(rail.ActiveSelf());
    EXPECT_FALSE(parts.labelCanvas->IsEnabled());
    EXPECT_FALSE(RailOf(rail)->IsEnabled());
    // 59 frames have run after this and the zone is still there; three more take it past one
    // second, and it is gone.
    Frames(58);
    EXPECT_TRUE(zone.Owner().ActiveSelf());
    Frames(3);
    EXPECT_FALSE(zone.Owner().ActiveSelf());
    EXPECT_TRUE(RailOf(rail)->IsEnabled());
    EXPECT_EQ(Score(), 100);
}

TEST_F(BuyZones, AMachineZoneRevealsItsMachineAndTheNextZoneOfTheChain) {
    Scene(100);
    ZoneParts nextParts;
    // The later zone is built first, because the earlier one needs a pointer to it as its
    // successor.
    auto& next = MakeZone<BuyMachines>(nextParts, "BuyGlass", 25, "glass", vec3(10.0f, 0.0f, 0.0f));
    // Hidden the way a scene does it: the collider is off and the children are inactive, but the
    // zone object itself stays active.
    nextParts.object->GetComponent<engine::BoxCollider>()->SetEnabled(false);
    nextParts.labelCanvas->Owner().SetActive(false);
    nextParts.sliderCanvas->Owner().SetActive(false);
    // Gives the last zone of this chain a successor of its own, since it is bought too at the end
    // of the test.
    next.nextObjectToBuy = &world.CreateObject("Later");
    world.FinishConstruction(*nextParts.object);

    ZoneParts parts;
    auto& zone = MakeZone<BuyMachines>(parts, "BuyBody", 25, "body");
    SceneObject& press = world.CreateObject("BodyPress");
    press.SetActive(false);
    zone.placeActivate = &press;
    zone.nextObjectToBuy = nextParts.object;
    zone.tut_event = CountCall();
    world.FinishConstruction(*parts.object);
    Frames(1);

    // The next zone is untouchable until its predecessor is bought.
    player->SetPosition(next.Owner().Position());
    // Longer than the one second wait, so a zone that noticed the player would have started
    // paying.
    Seconds(1.5f);
    EXPECT_EQ(Score(), 100);
    EXPECT_EQ(next.phase, BuyZone::Phase::locked);

    StepInAndCountWait(zone);
    // Pays the rest of the 25 but ends before the one second delay is over, so the next zone must
    // still be hidden below.
    Seconds(0.5f);
    EXPECT_EQ(Score(), 75);
    EXPECT_TRUE(press.ActiveSelf());
    EXPECT_EQ(counter->calls, 1);
    EXPECT_FALSE(nextParts.labelCanvas->Owner().ActiveSelf()) << "revealed only after the 1 s wait";
    Seconds(1.1f);
    EXPECT_FALSE(zone.Owner().ActiveSelf());
    EXPECT_TRUE(nextParts.object->GetComponent<engine::BoxCollider>()->IsEnabled());
    EXPECT_TRUE(nextParts.labelCanvas->Owner().ActiveSelf());
    EXPECT_TRUE(nextParts.sliderCanvas->Owner().ActiveSelf());

    StepInAndCountWait(next);
    Seconds(0.5f);
    EXPECT_EQ(Score(), 50) << "the revealed zone is bought like any other";
}

// The grid is built at scene load, before any machine is bought: the machine a purchase (or a load of
// a save that bought it) reveals must close its cells once it stands at full size.
class RevealedMachine : public BuyZones, public ::testing::WithParamInterface<bool> {};

// Runs once for a purchase made now and once for a saved one, because both ways of revealing the
// machine have to update the grid.
TEST_P(RevealedMachine, BecomesAnObstacleOfTheWalkableGridAtFullSize) {
    const bool boughtEarlier = GetParam();
    Scene(100);
    if (boughtEarlier) world.Store().SetInt("body", 1);
    // The grid is built over this floor. At 30 by 30 it takes in both the machine at (6, 6) and
    // the free spot at (-6, -6).
    world.CreateObject("Floor").AddComponent<engine::NavFloor>().size = engine::vec2(30.0f, 30.0f);
    ZoneParts parts;
    auto& zone = MakeZone<BuyMachines>(parts, "BuyBody", 25, "body");
    SceneObject& press = world.CreateObject("BodyPress");
    press.SetPosition(vec3(6.0f, 1.0f, 6.0f));
    // A scale other than 1 shows whether the appearing machine comes back to its own size.
    press.SetLocalScale(vec3(2.0f));
    press.AddComponent<engine::BoxCollider>();
    press.SetActive(false);
    zone.placeActivate = &press;
    zone.nextObjectToBuy = &world.CreateObject("Next");
    // Built while the machine is hidden and before the zone is finished, so its cells start out
    // open and have to be closed by the reveal.
    world.Navigation().RebuildGrid();
    ASSERT_NE(world.Navigation().Grid(), nullptr);
    ASSERT_TRUE(world.Navigation().Grid()->IsWalkable(press.Position())) << "no obstacle while hidden";
    world.FinishConstruction(*parts.object);
    Frames(1);

    // With a saved purchase no visit is needed; finishing the zone has already set the reveal
    // going.
    if (!boughtEarlier) StepInAndCountWait(zone);
    Seconds(0.5f);
    EXPECT_TRUE(press.ActiveSelf());
    Seconds(0.8f);  // the 0.75 s scale-in
    // Asked for again after the reveal, so the checks read the current grid and not one from
    // before the purchase.
    const engine::NavGrid* grid = world.Navigation().Grid();
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->IsWalkable(press.Position()));
    EXPECT_FALSE(grid->IsWalkable(press.Position() + vec3(1.2f, 0.0f, 0.0f))) << "its full size, not its first";
    // A spot far from the machine stays open, which rules out a grid that is closed everywhere.
    EXPECT_TRUE(grid->IsWalkable(vec3(-6.0f, 0.0f, -6.0f)));
}

// Bool gives false, then true; the naming function turns them into readable test names.
INSTANTIATE_TEST_SUITE_P(BuyZones, RevealedMachine, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "BoughtInAnEarlierRun" : "BoughtNow");
                         });

// The money is 0, so nothing here can come from a new payment. The event is called twice, as for a
// rail place found bought.
TEST_F(BuyZones, AMachineZoneBoughtEarlierCallsItsEventTwiceAndGoesAfterAboutOneSecond) {
    Scene(0);
    world.Store().SetInt("body", 1);
    ZoneParts parts;
    auto& zone = MakeZone<BuyMachines>(parts, "BuyBody", 25, "body");
    SceneObject& press = world.CreateObject("BodyPress");
    press.SetActive(false);
    zone.placeActivate = &press;
    zone.nextObjectToBuy = &world.CreateObject("Next");
    zone.tut_event = CountCall();
    world.FinishConstruction(*parts.object);
    Frames(1);
    EXPECT_EQ(counter->calls, 2);
    EXPECT_TRUE(press.ActiveSelf());
    Seconds(1.1f);
    EXPECT_FALSE(zone.Owner().ActiveSelf());
}

TEST_F(BuyZones, AWorkerZoneSetsTheWorkerToWorkAndGoesAfterAFifthOfASecond) {
    Scene(100);
    auto graph = std::make_shared<engine::AnimatorController>();
    // The graph has this trigger and one state without transitions, so nothing uses the trigger up
    // and GetBool can still read it later.
    graph->parameters.push_back({"bought", engine::AnimatorParameterType::Trigger, 0.0f, 0});
    graph->states.push_back(engine::AnimatorState{});
    graph->states.back().name = "Idle";
    SceneObject& workerObject = world.CreateObject("Worker");
    // The animator sits on a child of the worker, so the zone has to look below the object it is
    // given.
    auto& animator = world.CreateObject("Model", &workerObject).AddComponent<engine::Animator>();
    animator.controller = graph;

    ZoneParts parts;
    auto& zone = MakeZone<BuyAITrigger>(parts, "BuyWorker", 25, "worker1");
    zone.AI_ = &workerObject;
    world.FinishConstruction(*parts.object);
    Frames(1);
    StepInAndCountWait(zone);
    // The 25 ticks are paid by now, but the fifth of a second after the purchase is not over, so
    // the trigger is not set yet.
    Seconds(0.45f);
    EXPECT_EQ(Score(), 75);
    EXPECT_EQ(world.Store().GetInt("worker1", 0), 1);
    EXPECT_FALSE(animator.GetBool("bought"));
    Seconds(0.2f);
    EXPECT_TRUE(animator.GetBool("bought"));
    EXPECT_FALSE(zone.Owner().ActiveSelf());
}

// The price of 250 takes one tick of 10, 32 of 6 and 48 of 1, which is 81 ticks and leaves 300 -
// 250 = 50.
TEST_F(BuyZones, APalletZoneShowsThePalletAndRaisesTheCapacityAtOnce) {
    Scene(300);
    auto graph = std::make_shared<engine::AnimatorController>();
    graph->parameters.push_back({"palet", engine::AnimatorParameterType::Trigger, 0.0f, 0});
    graph->states.push_back(engine::AnimatorState{});
    graph->states.back().name = "Idle";
    auto& animator = world.CreateObject("Model", player).AddComponent<engine::Animator>();
    animator.controller = graph;
    SceneObject& palet = world.CreateObject("Palet", player);
    palet.SetActive(false);
    auto& stack = player->AddComponent<PlayerStackController>();
    stack.palet = &palet;
    // Twenty places on the pallet, matching the capacity of 20 expected after the purchase; before
    // it the limit is 6.
    for (int i = 0; i < 20; ++i)
        stack.stackTransformPalet.emplace_back(&world.CreateObject("P", player));

    ZoneParts parts;
    auto& zone = MakeZone<BuyExtraCarriage>(parts, "BuyPallet", 250, "PaletSistemi");
    SceneObject& display = world.CreateObject("PalletOnDisplay");
    zone.placeActivate = &display;
    zone.tut_event = CountCall();
    world.FinishConstruction(*parts.object);
    Frames(1);
    ASSERT_EQ(stack.maxStackCount, 6);

    StepInAndCountWait(zone);
    Seconds(1.7f);
    EXPECT_EQ(Score(), 50);
    EXPECT_TRUE(world.Store().HasKey("PaletSistemi"));
    // The pallet on display is hidden and the one the player carries is shown, so placeActivate is
    // switched off here, unlike in the machine and rail zones.
    EXPECT_FALSE(display.ActiveSelf());
    EXPECT_TRUE(palet.ActiveSelf());
    EXPECT_TRUE(stack.IsPaletMode());
    EXPECT_EQ(stack.maxStackCount, 20);
    EXPECT_TRUE(animator.GetBool("palet"));
    EXPECT_EQ(counter->calls, 1);
    Seconds(1.0f);
    EXPECT_FALSE(zone.Owner().ActiveSelf());
}

TEST_F(BuyZones, APalletBoughtEarlierHidesItsZoneAtOnceWithoutCallingAnything) {
    Scene(0);
    world.Store().SetInt("PaletSistemi", 1);
    ZoneParts parts;
    auto& zone = MakeZone<BuyExtraCarriage>(parts, "BuyPallet", 250, "PaletSistemi");
    SceneObject& display = world.CreateObject("PalletOnDisplay");
    zone.placeActivate = &display;
    zone.tut_event = CountCall();
    world.FinishConstruction(*parts.object);
    // No frame has run since FinishConstruction, so the zone has to hide itself during that call.
    EXPECT_FALSE(zone.Owner().ActiveSelf());
    EXPECT_FALSE(display.ActiveSelf());
    // Gives a late call the chance to show up; the other kinds of zone call their event again on
    // the first frame.
    Frames(2);
    EXPECT_EQ(counter->calls, 0);
}

TEST_F(BuyZones, ATestPlaceHasNoRailShowsItsCarAndRaisesItsEventOnce) {
    Scene(100);
    auto bought = std::make_shared<BuyPlaceTrigger::VoidEvent>();
    int raised = 0;
    // The callback changes a local of this test through a reference, so the event must not be
    // raised after the test ends.
    bought->AddListener(Callback<>(counter, 7, [&raised] { ++raised; }));
    ZoneParts parts;
    auto& zone = MakeZone<BuyPlaceTrigger>(parts, "BuyTestDrive", 30, "TestCarBought");
    SceneObject& place = world.CreateObject("TestDrivePlace");
    place.SetActive(false);
    SceneObject& car = world.CreateObject("DemoCar");
    car.SetActive(false);
    zone.placeActivate = &place;
    // Lets the zone accept a place without a RailController, which would otherwise keep it from
    // showing its price.
    zone.isTestPlace = true;
    zone.carObjectTest = &car;
    zone.buyedPlace = bought;
    world.FinishConstruction(*parts.object);
    Frames(1);
    EXPECT_EQ(parts.price->text, "30");
    StepInAndCountWait(zone);
    Seconds(3.0f);
    EXPECT_EQ(Score(), 70);
    EXPECT_EQ(world.Store().GetInt("TestCarBought", 0), 1);
    EXPECT_TRUE(place.ActiveSelf());
    EXPECT_TRUE(car.ActiveSelf());
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(zone.Owner().ActiveSelf());
}

// The price text is set to "?" beforehand, so a zone that wrote its price despite the missing rail
// would be noticed.
TEST_F(BuyZones, APlaceWithoutItsRailShowsNoPriceAndSaysWhy) {
    Scene(100);
    ZoneParts parts;
    auto& zone = MakeZone<BuyPlaceTrigger>(parts, "BuyRail", 25, "rail2");
    zone.placeActivate = &world.CreateObject("NotARail");
    parts.price->text = "?";
    world.FinishConstruction(*parts.object);
    Frames(1);
    EXPECT_EQ(parts.price->text, "?");
    EXPECT_EQ(
        std::count_if(logLines.begin(), logLines.end(),
                      [](const std::string& l) { return l.find("RailController") != std::string::npos; }),
        1);
}

TEST_F(BuyZones, ATickNeverTakesMoreThanThePriceAndANegativeBalanceAtCompletionStays) {
    Scene(3);
    ZoneParts parts;
    auto& zone = MakeZone<BuyMachines>(parts, "BuyBig", 60, "big");
    // With 60 owed the amount lies in the band that keeps the current tick size, so the 100
    // reaches the payment and has to be cut to 60 there.
    zone.moneyDecreaseAmount = 100; // kept between 51 and 149
    zone.placeActivate = &world.CreateObject("Machine");
    zone.nextObjectToBuy = &world.CreateObject("Next");
    world.FinishConstruction(*parts.object);
    Frames(1);
    StepInAndCountWait(zone);
    // The single tick pays the whole price and takes the money from 3 to -57.
    EXPECT_EQ(GameStateMoney(), 3 - 60) << "the tick is bounded by the 60 still owed";
    Seconds(2.0f);
    EXPECT_EQ(world.Store().GetInt("big", 0), 1);
    EXPECT_EQ(GameStateMoney(), -57) << "nothing more is taken at completion, nothing given back";
    EXPECT_EQ(std::count_if(logLines.begin(), logLines.end(),
                            [](const std::string& l) { return l.find("money at -57") != std::string::npos; }),
              1);
}

TEST_F(BuyZones, TheWorldDumpShowsTheZonesPhaseAndRemainingPrice) {
    Scene(1000);
    ZoneParts parts;
    BuyPlaceTrigger& zone = RailZone(parts, 300);
    Frames(1);
    StepInAndCountWait(zone);
    Frames(3);
    // The dump is parsed back rather than compared as text. comp points into it, so it has to live
    // until the last check.
    const auto dump = nlohmann::json::parse(engine::DumpObjectJson(zone.Owner()));
    const nlohmann::json* comp = nullptr;
    for (const auto& c : dump.at(0).at("components"))
        if (c.at("type") == "BuyPlaceTrigger") comp = &c;
    ASSERT_NE(comp, nullptr);
    // Phase, full price and visitor appear under "state", while the remaining price appears under
    // "fields" like a value set by the scene.
    EXPECT_EQ(comp->at("state").at("phase"), "paying");
    EXPECT_EQ(comp->at("state").at("value"), 300);
    EXPECT_EQ(comp->at("state").at("player"), "Player");
    EXPECT_EQ(comp->at("fields").at("MoneyForBuy"), zone.MoneyForBuy);
    EXPECT_LT(zone.MoneyForBuy, 300);
}

// A hire found in the store goes through the same short delay as a new one: a fifth of a second is
// 12 frames, between the 10 and 14 checked here.
TEST_F(BuyZones, AWorkerHiredInAnEarlierRunIsSetToWorkAgainAndItsZoneGoesAfterAFifthOfASecond) {
    Scene(0);
    world.Store().SetInt("worker1", 1);
    auto graph = std::make_shared<engine::AnimatorController>();
    graph->parameters.push_back({"bought", engine::AnimatorParameterType::Trigger, 0.0f, 0});
    graph->states.push_back(engine::AnimatorState{});
    graph->states.back().name = "Idle";
    SceneObject& workerObject = world.CreateObject("Worker");
    auto& animator = world.CreateObject("Model", &workerObject).AddComponent<engine::Animator>();
    animator.controller = graph;

    ZoneParts parts;
    auto& zone = MakeZone<BuyAITrigger>(parts, "BuyWorker", 60, "worker1");
    zone.AI_ = &workerObject;
    world.FinishConstruction(*parts.object);
    Frames(10);
    EXPECT_FALSE(animator.GetBool("bought"));
    EXPECT_TRUE(zone.Owner().ActiveSelf());
    Frames(4);
    EXPECT_TRUE(animator.GetBool("bought"));
    // Sixteen frames in total: the zone is gone soon after the worker has been set to work.
    Frames(2);
    EXPECT_FALSE(zone.Owner().ActiveSelf());
}

// A worker the scene keeps hidden until it is hired (the cashier behind the desk): the hire shows
// it, so that it starts work, and a hire saved in an earlier run shows it again on load. Left
// hidden, the desk never learned of its cashier and the hire paid for nothing.
class HiddenWorker : public BuyZones, public ::testing::WithParamInterface<bool> {};

// The desk learns of its cashier when the cashier starts, so showing the object is what makes the
// hire count.
TEST_P(HiddenWorker, TheHireShowsTheWorkerAndTheDeskHasItsCashier) {
    const bool hiredEarlier = GetParam();
    // The saved hire runs with no money, which shows that it is not paid for a second time.
    Scene(hiredEarlier ? 0 : 300);
    if (hiredEarlier) world.Store().SetInt("CashierAI", 1);
    auto& desk = world.CreateObject("CashDesk").AddComponent<CashDeskController>();
    SceneObject& cashier = world.NewObjectUnderConstruction("Cashier", &desk.Owner());
    cashier.AddComponent<CashierAI>().cashDesk = &desk;
    // Hidden before construction is finished, so the cashier cannot report to the desk ahead of
    // the hire.
    cashier.SetActive(false);
    world.FinishConstruction(cashier);

    ZoneParts parts;
    auto& zone = MakeZone<BuyAITrigger>(parts, "BuyCashier", 200, "CashierAI");
    zone.AI_ = &cashier;
    world.FinishConstruction(*parts.object);
    Frames(1);
    // True in both cases after one frame, because a saved hire also waits its fifth of a second.
    EXPECT_FALSE(cashier.ActiveSelf());
    EXPECT_FALSE(desk._isAiBuyed);
    if (!hiredEarlier) {
        StepInAndCountWait(zone);
        Seconds(3.0f);
        // The price of 200 is taken once: 300 - 200 = 100.
        EXPECT_EQ(Score(), 100);
    } else {
        Seconds(0.5f);
    }
    EXPECT_TRUE(cashier.ActiveSelf());
    EXPECT_TRUE(desk._isAiBuyed);
    EXPECT_FALSE(zone.Owner().ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(WhenHired, HiddenWorker, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "InAnEarlierRun" : "Now");
                         });
