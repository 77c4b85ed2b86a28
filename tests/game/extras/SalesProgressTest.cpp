/*
 * Checks how car sales are counted, saved and turned into completed levels, a leaderboard place
 * and effects. SalesRig first loads a small game scene, whose hub offers a bought event, and then
 * adds a SalesProgress that survives loads. Start() wakes it, and Sell() raises the event of the
 * newest scene. The list of scene events and the global events are shared by all rigs, and each
 * new rig clears them.
 */
#include "game/extras/SalesProgress.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/PoolSystem.h"
#include "game/core/UISecondManager.h"
#include "game/extras/LeaderBoardManager.h"
#include "game/extras/NamesAndScores.h"
#include "tests/game/extras/ExtrasTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::SceneObject;
using namespace extras_test;

namespace {

using VoidEvent = EventScripts::GameAssets::GameEvents::VoidEvent;

// Each game scene has a hub with its own bought-car event, as a scene built from data has.
std::vector<std::shared_ptr<VoidEvent>> sceneEvents;

// Each build makes a new event and appends it, so the last entry belongs to the newest scene while
// older ones can still be raised to prove that nobody listens to them.
bool BuildGameScene(engine::World& world, std::vector<std::string>&) {
    auto& hub = world.NewObjectUnderConstruction("Hub", nullptr).AddComponent<UISecondManager>();
    hub.carBoughtEvent = NewEvent();
    sceneEvents.push_back(hub.carBoughtEvent);
    return true;
}

struct SalesRig {
    engine::World world;
    // The game scene comes first: a load replaces every object not marked to survive.
    bool sceneLoaded = LoadFirstScene();
    SceneObject& keeper = world.CreateObject("Progress");
    SceneObject& counters = world.CreateObject("Counters");
    CallCounter& reached = counters.AddComponent<CallCounter>();
    SalesProgress* sales = nullptr;
    int levelsCompleted = 0;
    std::vector<std::string> effects;

    // The keeper stays off until Start(), which lets a test change ranks or the saved record
    // first. The default milestones lie at 1, 3 and 6 sales.
    explicit SalesRig(std::vector<int> milestones = {1, 3, 6}) {
        world.MarkSurvivesLoads(keeper);
        world.MarkSurvivesLoads(counters);
        keeper.SetActive(false);
        sales = &keeper.AddComponent<SalesProgress>();
        sales->carsSoldMilestones = std::move(milestones);
        sales->milestoneReached = CountingCalls(reached);
        sales->saleEffectTag = "coins";
        sales->saleEffectPoint = &world.CreateObject("MoneyCounter", &keeper);
        sales->saleEffectPoint->SetPosition(engine::vec3(200.0f, 1800.0f, 0.0f));
        Events::LevelCompletedEvent.Add(Callback<>(this, 1, [this] { ++levelsCompleted; }));
        Events::SpawnVFXForUIEvent.Add(
            Callback<std::string, glm::vec3, float>(this, 2, [this](std::string tag, glm::vec3 at, float) {
                // Tag and x are joined into one string, so an effect at the money counter reads
                // coins@200.
                effects.push_back(tag + "@" + std::to_string(int(at.x)));
            }));
    }
    ~SalesRig() { Events::Clear(); }
    // Run from a member initialiser, so it happens after the world exists and before the first
    // object is made. The returned value serves that initialiser.
    bool LoadFirstScene() {
        Events::Clear();
        sceneEvents.clear();
        world.log.enabled = false;
        world.scenes.SetList({{"a", BuildGameScene}, {"b", BuildGameScene}});
        world.scenes.LoadScene(0);
        return true;
    }
    void Start() {
        keeper.SetActive(true);
        world.Step(kFrame);
    }
    void Sell(int cars) {
        for (int i = 0; i < cars; ++i)
            sceneEvents.back()->Raise();
    }
};

} // namespace

TEST(SalesProgress, EverySaleCountsAndTheMilestonesCompleteLevels) {
    SalesRig rig;
    rig.Start();
    rig.Sell(1);
    EXPECT_EQ(rig.sales->carsSold, 1);
    EXPECT_EQ(rig.world.Store().GetInt("CarsSold"), 1);
    EXPECT_EQ(rig.levelsCompleted, 1) << "the first sale is the first milestone";
    EXPECT_EQ(rig.reached.calls, 1);
    EXPECT_EQ(rig.effects, (std::vector<std::string>{"coins@200"}));
    // The celebration has to be ended before another milestone can complete a level.
    rig.sales->CelebrationEnded();
    rig.Sell(1);
    EXPECT_EQ(rig.levelsCompleted, 1);
    rig.Sell(1);
    EXPECT_EQ(rig.levelsCompleted, 2);
    EXPECT_EQ(rig.world.Store().GetInt("MilestonesReached"), 2);
    rig.sales->CelebrationEnded();
    // Sales 4 to 13: the sixth reaches the last milestone and the rest add nothing more.
    rig.Sell(10);
    EXPECT_EQ(rig.levelsCompleted, 3);
    EXPECT_EQ(rig.sales->milestonesReached, 3) << "past the last milestone nothing more is completed";
    EXPECT_EQ(rig.reached.calls, 3);
    // Each of the 13 sales shows an effect, whether or not it reaches a milestone.
    EXPECT_EQ(rig.effects.size(), 13u);
}

TEST(SalesProgress, AMilestoneReachedWhileTheLastOneIsShownWaitsForASaleAfterIt) {
    SalesRig rig;
    rig.Start();
    // Sale 1 starts a celebration, so sale 3 passes its milestone without completing a level.
    rig.Sell(5); // past the first two milestones in one burst
    EXPECT_EQ(rig.levelsCompleted, 1);
    EXPECT_TRUE(rig.sales->celebrating);
    rig.sales->CelebrationEnded();
    EXPECT_EQ(rig.levelsCompleted, 1) << "not at once on putting the rewards away";
    // The sixth sale also meets the third milestone, but one sale completes one level at most, so
    // the second comes first.
    rig.Sell(1);
    EXPECT_EQ(rig.levelsCompleted, 2);
    EXPECT_EQ(rig.sales->milestonesReached, 2) << "the second milestone, not skipped";
    rig.sales->CelebrationEnded();
    rig.Sell(1);
    EXPECT_EQ(rig.levelsCompleted, 3) << "the third follows with the next sale";
}

TEST(SalesProgress, TheRankImprovesWithSalesDownToTheTopPlace) {
    SalesRig rig;
    rig.sales->startRank = 29;
    rig.sales->carsPerRank = 3;
    rig.Start();
    EXPECT_EQ(rig.sales->Rank(), 29);
    // Whole groups of three count: 2 sales leave place 29 and the third gives 28. After 303 sales
    // the sum would be 29 - 101, so the place has to stop at 1.
    rig.Sell(2);
    EXPECT_EQ(rig.sales->Rank(), 29);
    rig.Sell(1);
    EXPECT_EQ(rig.sales->Rank(), 28);
    rig.Sell(300);
    EXPECT_EQ(rig.sales->Rank(), 1);
}

TEST(SalesProgress, ItFollowsTheLoadedSceneAndCountsEachSaleOnce) {
    SalesRig rig;
    rig.Start();
    rig.Sell(1);
    // Holding the event here allows it to be raised after its scene has been replaced.
    std::shared_ptr<VoidEvent> old = sceneEvents.back();
    rig.world.scenes.LoadScene(1);
    rig.world.Step(kFrame);
    ASSERT_EQ(sceneEvents.size(), 2u);
    old->Raise();
    EXPECT_EQ(rig.sales->carsSold, 1) << "the old scene's event is no longer heard";
    // A count of 2 also rules out a double subscription, which would have made it 3.
    rig.Sell(1);
    EXPECT_EQ(rig.sales->carsSold, 2);
}

TEST(SalesProgress, ItResumesFromTheSavedRecordAndBoundsIt) {
    SalesRig rig;
    rig.world.Store().SetInt("CarsSold", -5);
    rig.world.Store().SetInt("MilestonesReached", 40);
    rig.Start();
    // Sales cannot be negative, and the milestones reached cannot exceed the three in the list.
    EXPECT_EQ(rig.sales->carsSold, 0);
    EXPECT_EQ(rig.sales->milestonesReached, 3);

    // Creating the second rig clears the shared events, so the first one must not be used after
    // this.
    SalesRig later;
    later.world.Store().SetInt("CarsSold", 4);
    later.world.Store().SetInt("MilestonesReached", 2);
    later.Start();
    EXPECT_FALSE(later.sales->celebrating);
    later.Sell(2);
    EXPECT_EQ(later.sales->carsSold, 6);
    // Only the third milestone counts as new. The two in the record are not celebrated again.
    EXPECT_EQ(later.levelsCompleted, 1) << "the third milestone at six sales";
}

TEST(SalesProgress, AbsurdSavedRecordsAreBoundedWithOneNoticeEach) {
    SalesRig rig;
    std::vector<std::string> notices;
    rig.world.Store().SetNotices([&](const std::string& line) { notices.push_back(line); });
    rig.world.Store().SetInt("CarsSold", 2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int before the minus is
    // applied.
    rig.world.Store().SetInt("MilestonesReached", -2147483647 - 1);
    rig.Start();
    EXPECT_EQ(rig.sales->carsSold, SalesProgress::kMostCarsSold);
    EXPECT_EQ(rig.sales->milestonesReached, 0);
    EXPECT_EQ(notices, (std::vector<std::string>{
                           "save: \"CarsSold\" holds 2147483647, outside what the game reaches; using 1000000000",
                           "save: \"MilestonesReached\" holds -2147483648, outside what the game reaches; using 0"}));
    // Another sale at the bound must neither raise the count nor overflow it.
    rig.Sell(1);
    EXPECT_EQ(rig.sales->carsSold, SalesProgress::kMostCarsSold) << "the count stays at its bound";
    EXPECT_GE(rig.sales->Rank(), 1);
}

TEST(SalesProgress, ShowingTheLeaderboardPlacesThePlayerAfterItsFirstFill) {
    SalesRig rig;
    SceneObject& rowTemplate = rig.world.CreateTemplate("Row");
    auto& texts = rowTemplate.AddComponent<NamesAndScores>();
    texts.rank = &rig.world.CreateObject("Rank", &rowTemplate).AddComponent<engine::Text>();
    texts.score = &rig.world.CreateObject("Score", &rowTemplate).AddComponent<engine::Text>();
    texts.name = &rig.world.CreateObject("Name", &rowTemplate).AddComponent<engine::Text>();
    SceneObject& pools = rig.world.CreateObject("Pools");
    pools.SetActive(false);
    // The list of 8 takes 8 + 9 = 17 rows in its first fill, which 20 cover.
    pools.AddComponent<PoolSystem>().pools = {{"leaderboard", &rowTemplate, 20}};
    pools.SetActive(true);
    SceneObject& panel = rig.world.CreateObject("LeaderboardPanel", &rig.keeper);
    // The panel is off before the board is added, so the first fill waits until the leaderboard is
    // shown.
    panel.SetActive(false);
    SceneObject& content = rig.world.CreateObject("Content", &panel);
    auto& board = panel.AddComponent<LeaderBoardManager>();
    board.totalListCount = 8;
    board.parent = &content;
    board.queueContents = &content;
    rig.sales->leaderBoard = &board;
    rig.sales->leaderboardPanel = &panel;
    rig.sales->startRank = 7;
    rig.sales->carsPerRank = 1;
    rig.Start();
    // Place 7 less 2 sales at one sale per place gives 5.
    rig.Sell(2); // position 5

    rig.sales->ShowLeaderboard();
    EXPECT_TRUE(panel.ActiveSelf());
    // The first fill would wipe out a placement made before it, so the player is placed afterwards
    // and the frames here give both steps time.
    rig.world.Step(kFrame);
    rig.world.Step(kFrame);
    std::vector<std::string> ranks;
    for (SceneObject* row : content.Children())
        if (row->ActiveSelf()) ranks.push_back(row->GetComponent<NamesAndScores>()->rank->text);
    // Place 5 adds 100, and a list of 8 runs from #101 to #107. The gap at #105 is the player's.
    EXPECT_EQ(ranks, (std::vector<std::string>{"#101", "#102", "#103", "#104", "#106", "#107"}))
        << "the first fill is gone; four above the player (no place-holder template here), two below";
}
