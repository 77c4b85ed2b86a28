/*
 * Plays the shipped scene data from start to finish: a sale that reaches a milestone, and the
 * debug menu. ShippedRun loads the scene list from the project's data directory, loads scene 0 and
 * steps the world until play has begun. The tests then look objects up by path, trigger one
 * action, step enough frames for the animations and read back scales, active flags, texts and
 * saved values. Event handlers are static and outlive a world, so the run clears them at both
 * ends.
 */
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/SceneFiles.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/GameTypes.h"
#include "game/core/PoolSystem.h"
#include "game/extras/PrizeSpritesManager.h"
#include "game/extras/SalesProgress.h"
#include "tests/game/extras/ExtrasTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::SceneObject;
using namespace extras_test;

namespace {

// The shipped scene list: the loader with the game state and its rewards, then the factory.
struct ShippedRun {
    engine::World world;

    // The types are registered and the data root is set before the list is loaded, because
    // "scenes.json" is resolved against that root. A load failure is reported with EXPECT, since a
    // fatal assertion returns from its function and cannot be used in a constructor.
    ShippedRun() {
        Events::Clear();
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        world.log.enabled = false;
        world.Assets().SetDataRoot(std::string(FACTORY_SOURCE_DIR) + "/data");
        std::vector<engine::LoadError> errors;
        EXPECT_TRUE(engine::LoadSceneList(world, "scenes.json", errors)) << engine::JoinErrors(errors);
        world.scenes.LoadScene(0);
        Frames(200); // past the loading screen
    }
    // The body runs before the world member is destroyed, so the handlers go while their objects
    // still exist.
    ~ShippedRun() { Events::Clear(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
    SceneObject& Find(const std::string& path) {
        SceneObject* o = world.FindObject(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // A tap where a player would put a finger: canvas units from the bottom left of the screen.
    void Tap(engine::vec2 canvasPoint) {
        // The canvas is 1920 units high and window y runs down from the top. On a screen 960 high
        // the scale is 0.5, so canvas (80, 80) becomes window (40, 920).
        const float scale = world.input.screenSize.y / 1920.0f;
        const engine::vec2 window(canvasPoint.x * scale, world.input.screenSize.y - canvasPoint.y * scale);
        // Press and release get a frame each at the same point; the reset afterwards keeps the
        // release from being seen twice.
        world.input.pointer = {true, true, false, window};
        Frames(1);
        world.input.pointer = {false, false, true, window};
        Frames(1);
        world.input.pointer = {};
        Frames(1);
    }
};

const std::string kExtras = "UIManager/ExtrasCanvas/";

} // namespace

TEST(ShippedRewards, AMilestoneSaleShowsConfettiThePrizeAndTheLeaderboard) {
    ShippedRun run;
    SceneObject& confetti = run.Find(kExtras + "UICamera/Confetti");
    SceneObject& prizePanel = run.Find(kExtras + "PrizePanel");
    SceneObject& leaderboard = run.Find(kExtras + "LeaderboardPanel");
    EXPECT_FALSE(confetti.ActiveSelf());
    // The prize panel is hidden by a zero scale, whereas the other two are hidden by being
    // inactive.
    EXPECT_EQ(prizePanel.LocalScale(), engine::vec3(0.0f));
    EXPECT_FALSE(leaderboard.ActiveSelf());

    // The factory's pool serves the leaderboard's rows; the floor lists them with its other pools.
    if (!PoolSystem::instance) {
        SceneObject& pools = run.world.CreateObject("Pools");
        // Inactive while its list is filled, so that the pool finds its entries when it is
        // switched on.
        pools.SetActive(false);
        auto& pool = pools.AddComponent<PoolSystem>();
        std::vector<engine::LoadError> errors;
        SceneObject* row = run.world.Assets().LoadTemplate("templates/ui/leaderboard_row.json", errors);
        ASSERT_NE(row, nullptr) << engine::JoinErrors(errors);
        pool.pools = {{"leaderboard", row, 40}};
        pools.SetActive(true);
    }

    auto* sales = run.Find(kExtras + "Progress").GetComponent<SalesProgress>();
    ASSERT_NE(sales, nullptr);
    sales->CarSold(); // the first sale is the first milestone
    // Both are checked before a frame has run: the sale itself switches them on, and just the
    // panel's growth needs the frames below.
    EXPECT_TRUE(confetti.ActiveSelf());
    EXPECT_TRUE(leaderboard.ActiveSelf());
    run.Frames(200);
    EXPECT_EQ(prizePanel.LocalScale(), engine::vec3(1.0f));
    EXPECT_EQ(run.Find(kExtras + "PrizePanel/Area/Percent").GetComponent<engine::Text>()->text, "25%");
    // The saved value is on the same 0 to 100 scale as the label, not a fraction.
    EXPECT_EQ(run.world.Store().GetFloat("PrizeSpritePercentage"), 25.0f);
    EXPECT_EQ(run.Find(kExtras + "LeaderboardPanel/YouSliding/Rank").GetComponent<engine::Text>()->text,
              "#329")
        << "position 29 with one sale: offset 300";
    // Inactive children are left out. The 28 made-up players and one slot give 29, the same 29
    // that makes rank 329.
    int rows = 0;
    for (SceneObject* row : run.Find(kExtras + "LeaderboardPanel/Scroll/Content").Children())
        rows += row->ActiveSelf() ? 1 : 0;
    EXPECT_EQ(rows, 29) << "the made-up players and the player's slot";

    // The panel's button puts it all away.
    SceneObject& next = run.Find(kExtras + "PrizePanel/Area/NextButton");
    EXPECT_EQ(next.LocalScale(), engine::vec3(1.7f));
    ASSERT_TRUE(run.world.UI().ClickButton(next));
    run.Frames(70);
    EXPECT_FALSE(confetti.ActiveSelf());
    EXPECT_FALSE(leaderboard.ActiveSelf());
    // Closing shrinks the inner Area, while the opening check above looked at the scale of the
    // panel around it.
    EXPECT_EQ(run.Find(kExtras + "PrizePanel/Area").LocalScale(), engine::vec3(0.0f));
}

TEST(ShippedRewards, TheDebugButtonOpensOneButtonPerSceneAndCloses) {
    ShippedRun run;
    SceneObject& menu = run.Find(kExtras + "DebugMenu/Menu");
    EXPECT_FALSE(menu.ActiveSelf());
    // Goes through the pointer input, unlike ClickButton, so it also covers where the debug button
    // lies on the screen.
    run.Tap({80.0f, 80.0f});
    ASSERT_TRUE(menu.ActiveSelf());
    std::vector<std::string> labels;
    for (SceneObject* item : run.Find(kExtras + "DebugMenu/Menu/Scroll/Content").Children())
        labels.push_back(item->GetComponentInChildren<engine::Text>()->text);
    EXPECT_EQ(labels, (std::vector<std::string>{"Level 1", "Level 2"}));
    ASSERT_TRUE(run.world.UI().ClickButton(run.Find(kExtras + "DebugMenu/Menu/CloseButton")));
    run.Frames(1);
    EXPECT_FALSE(menu.ActiveSelf());
    // The button that opens the menu has to stay, or the menu could not be opened again.
    EXPECT_TRUE(run.Find(kExtras + "DebugMenu/DebugButton").ActiveSelf());
}
