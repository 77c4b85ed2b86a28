/*
 * Checks how the leaderboard fills itself with invented players and then makes room for the real
 * one at a given place. LeaderboardRig builds the pool, the row templates and the board, and steps
 * one frame so that the first fill is already there when a test begins. Tests then ask for a place
 * with ChangeTheRankOfUser, read the list back through Rows(), and step more frames when they want
 * the end of the count-up on the separate sliding row.
 */
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/PoolSystem.h"
#include "game/extras/LeaderBoardManager.h"
#include "game/extras/NamesAndScores.h"
#include "tests/game/extras/ExtrasTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using engine::SceneObject;
using namespace extras_test;

namespace {

// A row: three labels and a flag, wired to its NamesAndScores.
void MakeRow(engine::World& world, SceneObject& row) {
    auto& texts = row.AddComponent<NamesAndScores>();
    texts.rank = &world.CreateObject("Rank", &row).AddComponent<engine::Text>();
    texts.score = &world.CreateObject("Score", &row).AddComponent<engine::Text>();
    texts.name = &world.CreateObject("Name", &row).AddComponent<engine::Text>();
    texts.countryImage = &world.CreateObject("Flag", &row).AddComponent<engine::Image>();
}

// A row's visible state copied by value, so a snapshot from Rows() stays readable after the board
// refills its list.
struct Row {
    std::string rank, score, name;
    bool flag;
};

// The world is declared first because the references below it are initialised from it, in
// declaration order.
struct LeaderboardRig {
    engine::World world;
    SceneObject& rowTemplate = world.CreateTemplate("Row");
    SceneObject& youTemplate = world.CreateTemplate("YouRow");
    SceneObject& pools = world.CreateObject("Pools");
    SceneObject& board = world.CreateObject("Leaderboard");
    SceneObject& content = world.CreateObject("Content", &board);
    SceneObject& sliding = world.CreateObject("YouSliding", &board);
    LeaderBoardManager* manager = nullptr;

    explicit LeaderboardRig(int n) {
        Events::Clear();
        world.log.enabled = false;
        MakeRow(world, rowTemplate);
        MakeRow(world, youTemplate);
        MakeRow(world, sliding);
        // The scene's own position for the sliding row. Places 1 and 2 replace its y, and lower
        // places must leave it alone.
        sliding.AddComponent<engine::RectTransform>().anchoredPosition = engine::vec2(-10.0f, -300.0f);
        pools.SetActive(false);
        // The pool list is set while the object is off, so PoolSystem wakes with it in place. Its
        // n + 9 rows match the first fill: 15 for n = 6.
        pools.AddComponent<PoolSystem>().pools = {{"leaderboard", &rowTemplate, n + 9}};
        pools.SetActive(true);
        // The board stays off until the manager has its templates, parents and list length,
        // because the first fill depends on them.
        board.SetActive(false);
        manager = &board.AddComponent<LeaderBoardManager>();
        manager->onePersonScorePrefYou = &youTemplate;
        manager->parent = &content;
        manager->queueContents = &content;
        manager->youButSliding = &sliding;
        manager->totalListCount = n;
        manager->countryImages = {std::make_shared<engine::Sprite>(), std::make_shared<engine::Sprite>()};
        board.SetActive(true);
        world.Step(kFrame); // the first fill
    }

    // The shown rows, in list order.
    std::vector<Row> Rows() const {
        std::vector<Row> rows;
        for (SceneObject* child : content.Children()) {
            // Rows that are switched off can still be children of the content object, and they are
            // not part of the list a player sees.
            if (!child->ActiveSelf()) continue;
            auto* t = child->GetComponent<NamesAndScores>();
            rows.push_back({t->rank->text, t->score->text, t->name->text, t->countryImage->IsEnabled()});
        }
        return rows;
    }
    NamesAndScores& You() { return *sliding.GetComponent<NamesAndScores>(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
};

} // namespace

TEST(Leaderboard, TheFirstFillListsLowRanksWithScoresFollowingThem) {
    LeaderboardRig rig(6);
    const auto rows = rig.Rows();
    ASSERT_EQ(rows.size(), 15u) << "N + 9 rows";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // With n = 6 the list runs from #4001 with score 101 to #4015 with score 115. Scores rise
        // with the rank number here, whereas they fall down the list once the player is placed.
        EXPECT_EQ(rows[i].rank, "#" + std::to_string(4001 + i));
        EXPECT_EQ(rows[i].score, std::to_string(101 + i)) << "score = rank - 3900";
        EXPECT_FALSE(rows[i].name.empty());
    }
}

struct OffsetCase {
    int r;
    int offset;
};

class LeaderboardOffsets : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(LeaderboardOffsets, FollowTheTable) {
    EXPECT_EQ(LeaderBoardManager::RankOffset(GetParam().r), GetParam().offset);
}

// The values are the two ends of each band: place 10 still adds 100 and place 11 adds 200. The
// last band is probed at 501 and 5000. Test names are built from r, so a place may be listed once.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, LeaderboardOffsets,
    ::testing::Values(OffsetCase{1, 100}, OffsetCase{10, 100}, OffsetCase{11, 200}, OffsetCase{20, 200},
                      OffsetCase{21, 300}, OffsetCase{30, 300}, OffsetCase{31, 400}, OffsetCase{40, 400},
                      OffsetCase{41, 500}, OffsetCase{50, 500}, OffsetCase{51, 750}, OffsetCase{100, 750},
                      OffsetCase{101, 1000}, OffsetCase{200, 1000}, OffsetCase{201, 1500},
                      OffsetCase{250, 1500}, OffsetCase{251, 2000}, OffsetCase{350, 2000},
                      OffsetCase{351, 2500}, OffsetCase{400, 2500}, OffsetCase{401, 3000},
                      OffsetCase{500, 3000}, OffsetCase{501, 4000}, OffsetCase{5000, 4000}),
    [](const auto& info) { return "R" + std::to_string(info.param.r); });

TEST(Leaderboard, ThePlayerIsPlacedAmongTheMadeUpPlayersAndCountedToTheirPlace) {
    struct Case {
        int r;
        int offset;
    };
    // R = 10 and 11, 500 and 501: the two sides of an offset step, each in a list long enough.
    for (const Case c : {Case{10, 100}, Case{11, 200}, Case{500, 3000}, Case{501, 4000}}) {
        // Three more than the place leaves two invented players below. For r = 10, n is 13 and the
        // list has 12 rows: nine above, the slot and two below.
        const int n = c.r + 3;
        LeaderboardRig rig(n);
        rig.manager->ChangeTheRankOfUser(c.r);
        const auto rows = rig.Rows();
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(n - 1))
            << "ranks offset + 1 to offset + N - 1, the player's among them";
        // For r = 10 the rows above read #101 to #109 with scores 112 down to 104, so the player's
        // 103 fits right under them.
        for (int i = 1; i <= c.r - 1; ++i) {
            EXPECT_EQ(rows[i - 1].rank, "#" + std::to_string(c.offset + i)) << c.r;
            EXPECT_EQ(rows[i - 1].score, std::to_string(n - i + 100)) << c.r;
        }
        EXPECT_EQ(rows[c.r - 1].rank, "") << "the player's slot";
        EXPECT_FALSE(rows[c.r - 1].flag);
        // Index u is past the slot, so its rank is u + 1. For r = 10, u = 10 gives #111 with 102
        // points and u = 11 gives #112 with 101, which leaves #110 to the player.
        for (int u = c.r; u <= n - 2; ++u) {
            EXPECT_EQ(rows[u].rank, "#" + std::to_string(c.offset + u + 1)) << c.r;
            EXPECT_EQ(rows[u].score, std::to_string(n + 99 - u)) << c.r;
        }

        // The count-up starts 10 places lower and 10 points short, and lands over 2 s.
        EXPECT_EQ(rig.You().name->text, "You");
        // One second is half of the count-up. For r = 10 the rank goes from 120 to 110 and the
        // score from 93 to 103, so about 115 and 98 are due, with 1 allowed for rounding.
        rig.Frames(60);
        const int halfRank = std::stoi(rig.You().rank->text.substr(1));
        EXPECT_NEAR(halfRank, c.offset + c.r + 5, 1) << c.r;
        EXPECT_NEAR(std::stoi(rig.You().score->text), n + 100 - c.r - 5, 1);
        // 130 frames in all, about 2.17 s, so the count-up has ended and exact values can be
        // compared.
        rig.Frames(70);
        EXPECT_EQ(rig.You().rank->text, "#" + std::to_string(c.offset + c.r)) << c.r;
        EXPECT_EQ(rig.You().score->text, std::to_string(n + 100 - c.r));
    }
}

// The row's new position is compared straight after the call, before another frame runs. The x of
// -10 must survive in each case.
TEST(Leaderboard, TheTopTwoPlacesMoveThePlayersRow) {
    {
        LeaderboardRig rig(8);
        rig.manager->ChangeTheRankOfUser(1);
        const auto rows = rig.Rows();
        EXPECT_EQ(rows.front().rank, "") << "nobody above the player";
        EXPECT_EQ(rig.sliding.GetComponent<engine::RectTransform>()->AnchoredPosition(),
                  engine::vec2(-10.0f, 200.0f));
        rig.Frames(130);
        EXPECT_EQ(rig.You().rank->text, "#101");
    }
    {
        LeaderboardRig rig(8);
        rig.manager->ChangeTheRankOfUser(2);
        EXPECT_EQ(rig.Rows().front().rank, "#101");
        EXPECT_EQ(rig.sliding.GetComponent<engine::RectTransform>()->AnchoredPosition(),
                  engine::vec2(-10.0f, 100.0f));
        rig.Frames(130);
        EXPECT_EQ(rig.You().rank->text, "#102");
    }
    {
        LeaderboardRig rig(8);
        rig.manager->ChangeTheRankOfUser(5);
        EXPECT_EQ(rig.sliding.GetComponent<engine::RectTransform>()->AnchoredPosition(),
                  engine::vec2(-10.0f, -300.0f))
            << "lower places keep the scene's position";
    }
}

TEST(Leaderboard, APlaceAtTheEndOfTheListLeavesNobodyBelow) {
    LeaderboardRig rig(6);
    rig.manager->ChangeTheRankOfUser(5);
    auto rows = rig.Rows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows.back().rank, "");
    // Place 9 lies beyond a list of 6, and the list grows to hold it instead of being cut. Calling
    // again on the same rig also shows that the five earlier rows are replaced, not added to.
    rig.manager->ChangeTheRankOfUser(9);
    rows = rig.Rows();
    ASSERT_EQ(rows.size(), 9u) << "eight above, the place holder last";
    EXPECT_EQ(rows.back().rank, "");
    EXPECT_EQ(rows.front().rank, "#101");
}

TEST(Leaderboard, APositionBelowOneShowsTheTopPlace) {
    LeaderboardRig rig(6);
    rig.manager->ChangeTheRankOfUser(0);
    rig.Frames(130);
    EXPECT_EQ(rig.You().rank->text, "#101");
}

// The sets must be equal, so a name outside the twenty fails as well as a missing one. With an
// even draw, 2000 tries leave practically no chance of missing a name.
TEST(Leaderboard, EveryMadeUpNameCanBeDrawn) {
    LeaderboardRig rig(2);
    std::set<std::string> drawn;
    for (int i = 0; i < 2000; ++i)
        drawn.insert(rig.manager->randomNameGenerator());
    const std::set<std::string> all = {"James",    "Helen",    "Stephanie", "Tyler",   "Noah",
                                       "Amber",    "Jeffrey",  "Robert",    "John",    "Joe",
                                       "Bob",      "Darvo",    "David",     "Banana",  "Mary",
                                       "Patricia", "Jennifer", "Barbara",   "Anthony", "Sandra"};
    EXPECT_EQ(drawn, all);
}
