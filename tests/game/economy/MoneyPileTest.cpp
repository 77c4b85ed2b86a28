/*
 * Follows bills through their whole life: placed on a grid by MoneyManager, taken when the
 * player's body enters the pile's trigger, then flown to the player and destroyed by
 * MoneyMovement. Score is raised as a bill leaves the pile, so the list, the flights and the score
 * are checked separately. The tests share one pile, drop point and player built in SetUp, with the
 * player starting far away so that nothing is collected until a test moves it. Expected times are
 * written as frames of 1/60 s.
 */
#include "engine/render/MeshRenderer.h"
#include "game/economy/MoneyManager.h"
#include "game/economy/MoneyMovement.h"
#include "game/player/StackSO.h"
#include "tests/game/economy/EconomyFixture.h"

using namespace economy_test;

namespace {

// The three spacings differ, so a mix-up of two axes gives wrong positions instead of passing
// unnoticed.
constexpr float kX = 0.5f, kY = 0.2f, kZ = 0.3f;
const vec3 kPileAt(0.0f, 0.0f, 0.0f);
const vec3 kOrigin(-1.0f, 0.05f, -0.5f); // the drop point's place in the pile

class MoneyPile : public EconomyTest {
protected:
    MoneyManager* pile = nullptr;
    SceneObject* point = nullptr;
    SceneObject* player = nullptr;
    std::vector<int> scoreEvents; // frame of every ScoreAdded raise of +1

    void SetUp() override {
        Money(0);
        SceneObject& bill = world.CreateTemplate("Bill");
        bill.AddComponent<MoneyMovement>();
        world.CreateObject("Look", &bill).AddComponent<engine::MeshRenderer>();

        // Pile and drop point stay under construction until prefab, spacing and spawn position are
        // all set, so the manager does not start without them.
        SceneObject& o = world.NewObjectUnderConstruction("Pile", nullptr);
        o.SetPosition(kPileAt);
        Zone(o, 3.0f);
        pile = &o.AddComponent<MoneyManager>();
        point = &world.NewObjectUnderConstruction("Drop", &o);
        point->SetLocalPosition(kOrigin);
        pile->spawnPosition = point;
        pile->moneyPrefab = &bill;
        auto spacing = std::make_shared<StackSO>();
        spacing->x = kX;
        spacing->y = kY;
        spacing->z = kZ;
        pile->stackData = spacing;
        world.FinishConstruction(o);

        player = &Body("Player", TagManager::PLAYER_TAG);
        Events::ScoreAdded.Add(Callback<int>(this, 1, [this](int a) {
            // Only raises of exactly 1 are kept, which is the amount one bill adds before the
            // multiplier of 5.
            if (a == 1) scoreEvents.push_back(static_cast<int>(world.time.frameCount));
        }));
        Frames(1);
    }

    // Where the i-th bill of a fresh grid lies.
    static vec3 Cell(int i) {
        const int layer = i / 12, column = (i % 12) / 4, line = i % 4;
        return kPileAt + kOrigin + vec3(kX * column, kY * layer, kZ * line);
    }
    // A copy of the list as it stands now, needed because collecting removes bills from the list
    // while the tests still compare them.
    std::vector<SceneObject*> Bills() const {
        std::vector<SceneObject*> out;
        for (auto& b : pile->moneyList)
            out.push_back(b.Get());
        return out;
    }
};

void ExpectNear(const vec3& a, const vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

} // namespace

TEST_F(MoneyPile, ThirteenBillsFillALayerAndStartTheNextAboveTheFirstCell) {
    pile->MoneyCreaterRacing(13);
    EXPECT_EQ(pile->moneyList.size(), 1u) << "the first bill is placed in the call";
    Frames(3);
    EXPECT_EQ(pile->moneyList.size(), 2u) << "one bill every 0.05 s";
    Seconds(1.0f);
    ASSERT_EQ(pile->moneyList.size(), 13u);
    const auto bills = Bills();
    for (int i = 0; i < 13; ++i) {
        SCOPED_TRACE("bill " + std::to_string(i));
        ASSERT_NE(bills[i], nullptr);
        ExpectNear(bills[i]->Position(), Cell(i));
        EXPECT_EQ(bills[i]->Parent(), &pile->Owner());
        ExpectNear(bills[i]->LocalScale(), vec3(1.0f));
    }
    ExpectNear(bills[12]->Position(), Cell(0) + vec3(0.0f, kY, 0.0f));
    // The counters point at the next free cell: after 13 bills that is the second one of the new
    // layer.
    EXPECT_EQ(pile->line, 1);
    EXPECT_EQ(pile->column, 0);
    EXPECT_EQ(Score(), 0) << "creating a pile changes no money";
}

TEST_F(MoneyPile, TwelveBillsGoNewestFirstOnTwelveSuccessiveFrames) {
    pile->MoneyCreaterRacing(12);
    Seconds(1.0f);
    const auto bills = Bills();
    // The raw pointers serve to compare the order; these refs turn empty when a bill is destroyed,
    // so only they can be asked about it at the end.
    const std::vector<Ref<SceneObject>> refs = pile->moneyList;
    ASSERT_EQ(bills.size(), 12u);

    player->SetPosition(kPileAt);
    std::vector<SceneObject*> order;
    // Sixteen frames leave some slack for the physics step to notice the player, yet are shorter
    // than one flight, so the raw pointers below still refer to living bills.
    for (int f = 0; f < 16 && order.size() < 12; ++f) {
        Frames(1);
        for (auto it = bills.rbegin(); it != bills.rend(); ++it)
            if ((*it)->GetComponent<MoneyMovement>()->flying &&
                std::find(order.begin(), order.end(), *it) == order.end())
                order.push_back(*it);
    }
    ASSERT_EQ(order.size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(order[i], bills[11 - i]) << "position " << i;
    ASSERT_EQ(scoreEvents.size(), 12u);
    // The scan above could not tell apart two bills taken in the same frame, so the score frames
    // prove that they left one by one.
    for (int i = 1; i < 12; ++i)
        EXPECT_EQ(scoreEvents[i], scoreEvents[0] + i) << "one bill a frame";
    EXPECT_EQ(Score(), 12 * 5) << "each bill adds 1 before the multiplier";
    EXPECT_TRUE(pile->moneyList.empty());
    // Emptying the pile puts the drop point and its counters back, so the next pile starts at the
    // first cell.
    ExpectNear(point->Position(), kPileAt + kOrigin);
    EXPECT_EQ(pile->line, 0);
    EXPECT_EQ(pile->column, 0);

    Seconds(1.0f);
    for (const auto& b : refs)
        EXPECT_FALSE(b) << "destroyed at the end of its flight";
}

TEST_F(MoneyPile, ABillRisesToOneUnitAboveThePlayerThenDivesIntoItAndIsDestroyed) {
    pile->MoneyCreaterRacing(1);
    Seconds(0.5f);
    // Held separately because the pile's list lets go of the bill once it is collected.
    Ref<SceneObject> bill = pile->moneyList.at(0);
    const vec3 stand = kPileAt + vec3(0.4f, 0.0f, 0.2f);
    player->SetPosition(stand);
    Frames(1); // the physics step of this frame sees the player
    ASSERT_TRUE(bill->GetComponent<MoneyMovement>()->flying);
    EXPECT_EQ(bill->Parent(), nullptr) << "a flying bill no longer hangs under the pile";
    Frames(15); // the rise: 0.25 s
    const vec3 top = bill->Position();
    EXPECT_NEAR(top.y, stand.y + 1.0f, 1e-4f);
    // The top of the rise may lie off to the side of the player, so x and z are only checked
    // against a limit while the height is exact.
    EXPECT_LE(std::abs(top.x - stand.x), MoneyMovement::MaxExclusive + 1e-4f);
    EXPECT_LE(std::abs(top.z - stand.z), MoneyMovement::MaxExclusive + 1e-4f);
    ExpectNear(bill->LocalScale(), vec3(1.35f));

    // The player walks on during the pause and the dive: the bill follows.
    const vec3 moved = stand + vec3(2.0f, 0.0f, 0.0f);
    player->SetPosition(moved);
    // Nine frames of pause (0.15 s) and fifteen of dive (0.25 s). The end point is measured from
    // the new position, which a target fixed at take-off would miss by 2 units.
    Frames(9 + 15);
    ASSERT_TRUE(bill);
    ExpectNear(bill->Position(), moved + vec3(0.0f, 0.1f, 0.0f));
    Seconds(0.2f);
    EXPECT_FALSE(bill) << "destroyed 0.1 s after the dive";
}

TEST_F(MoneyPile, ACollectionWhilePlacingTakesOnlyPlacedBillsAndTheRestStartAtTheOrigin) {
    pile->MoneyCreaterRacing(6);
    // Bill 0 comes in the call and bill 1 three frames later, so the fourth frame falls inside its
    // pop-in.
    Frames(4); // bills 0 and 1 placed, bill 1 still popping in
    ASSERT_EQ(pile->moneyList.size(), 2u);
    Ref<SceneObject> popping = pile->moneyList[1];
    player->SetPosition(kPileAt);
    Frames(1);
    ASSERT_TRUE(popping->GetComponent<MoneyMovement>()->flying);
    // One bill leaves per frame, so the second frame takes bill 0 after bill 1 went first.
    Frames(1);
    player->SetPosition(kAway);
    Seconds(1.0f);

    EXPECT_EQ(Score(), 2 * 5);
    // Placing goes on after the collection: 6 ordered less 2 taken leaves 4, laid from the first
    // cell again and not from the third.
    ASSERT_EQ(pile->moneyList.size(), 4u);
    const auto rest = Bills();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("later bill " + std::to_string(i));
        ExpectNear(rest[i]->Position(), Cell(i));
        EXPECT_FALSE(rest[i]->GetComponent<MoneyMovement>()->flying);
    }
}

TEST_F(MoneyPile, OverlappingCollectionsCountEachBillOnce) {
    pile->MoneyCreaterRacing(12);
    Seconds(1.0f);
    player->SetPosition(kPileAt);
    Frames(2);
    player->SetPosition(kAway);
    Frames(2);
    // Only about four of the twelve frames the first walk needs have passed, so both walks work on
    // the same list. A bill taken by both would push the score over 60.
    player->SetPosition(kPileAt); // enters again while the first walk still runs
    Seconds(1.5f);
    EXPECT_EQ(Score(), 12 * 5);
    EXPECT_EQ(scoreEvents.size(), 12u);
    EXPECT_TRUE(pile->moneyList.empty());
}

TEST_F(MoneyPile, ThePileGoingAwayMidFlightLeavesTheFlyingBillsToFinish) {
    pile->MoneyCreaterRacing(3);
    Seconds(0.5f);
    const std::vector<Ref<SceneObject>> bills = pile->moneyList;
    player->SetPosition(kPileAt);
    Frames(3);
    // The bills have left the pile's hierarchy by now, so switching the pile off does not stop
    // them in mid-air.
    pile->Owner().SetActive(false);
    Seconds(1.0f);
    EXPECT_EQ(Score(), 3 * 5);
    for (const auto& b : bills)
        EXPECT_FALSE(b) << "each bill finished its flight and was destroyed";
}

TEST_F(MoneyPile, WorkersAndCustomersCollectNothing) {
    pile->MoneyCreaterRacing(3);
    Seconds(0.5f);
    for (const char* tag : {TagManager::AI_TAG, TagManager::CUSTOMER_TAG}) {
        SceneObject& other = Body(std::string("Other") + tag, tag);
        other.SetPosition(kPileAt);
        // Half a second is far more than three bills would need to leave, so an unchanged list
        // means the tag was turned away.
        Seconds(0.5f);
        other.SetPosition(kAway);
    }
    EXPECT_EQ(pile->moneyList.size(), 3u);
    EXPECT_EQ(Score(), 0);
}

TEST_F(MoneyPile, ACountOfZeroOrLessPlacesNothing) {
    pile->MoneyCreaterRacing(0);
    pile->MoneyCreaterRacing(-3);
    Seconds(0.5f);
    EXPECT_TRUE(pile->moneyList.empty());
    // The drop point must not move either, or the next real pile would start in the wrong cell.
    ExpectNear(point->Position(), kPileAt + kOrigin);
}
