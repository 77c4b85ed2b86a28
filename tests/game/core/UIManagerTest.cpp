#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/store/SqliteStore.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/Events.h"
#include "game/core/UIManager.h"
#include "game/core/UISecondManager.h"
#include "support/TempDir.h"

using Managers::UIManager;
using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A loader scene like the shipped one, built in code: the game state with its labels, loading
// bar and screen, and a result panel of two children.
bool BuildLoader(World& world, std::vector<std::string>&) {
    SceneObject& root = world.NewObjectUnderConstruction("Managers", nullptr);
    auto& manager = root.AddComponent<UIManager>();
    manager.scoreText = &world.NewObjectUnderConstruction("Score", &root).AddComponent<Text>();
    manager.levelText = &world.NewObjectUnderConstruction("Level", &root).AddComponent<Text>();
    manager.loadingBar = &world.NewObjectUnderConstruction("Bar", &root).AddComponent<Slider>();
    manager.loadingScreen = &world.NewObjectUnderConstruction("Loading", &root);
    SceneObject& panel = world.NewObjectUnderConstruction("Completed", &root);
    world.NewObjectUnderConstruction("A", &panel).SetLocalScale(vec3(0.0f));
    world.NewObjectUnderConstruction("B", &panel).SetLocalScale(vec3(0.0f));
    manager.levelCompleted = &panel;
    manager.fadeInOutDuration = 0.2f;
    return true;
}

bool BuildGame(World& world, std::vector<std::string>&) {
    world.NewObjectUnderConstruction("Hub", nullptr).AddComponent<UISecondManager>();
    return true;
}

bool BuildEmpty(World& world, std::vector<std::string>&) {
    world.NewObjectUnderConstruction("Empty", nullptr);
    return true;
}

struct GameRun {
    World world;
    explicit GameRun(std::unique_ptr<ProgressStore> store, std::vector<SceneEntry> scenes = {})
        : world(Options(std::move(store))) {
        Events::Clear();
        if (scenes.empty()) scenes = {{"loader", BuildLoader}, {"game", BuildGame}};
        world.scenes.SetList(std::move(scenes));
        world.scenes.LoadScene(0);
    }
    static WorldOptions Options(std::unique_ptr<ProgressStore> store) {
        WorldOptions o;
        o.store = std::move(store);
        return o;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kFrame);
    }
    UIManager& Manager() { return *UIManager::Instance(); }
    std::string ScoreLabel() { return Manager().scoreText->text; }
};

std::unique_ptr<ProgressStore> OpenStore(const testing_support::TempDir& dir) {
    std::string message;
    auto store = SqliteStore::Open(dir.File("progress.db"), &message);
    EXPECT_TRUE(message.empty()) << message;
    return store;
}

}  // namespace

TEST(UIManagerStart, FirstRunWritesKeysLoadsTheGameSceneAndGrantsTheStartingMoneyOnce) {
    testing_support::TempDir dir;
    {
        GameRun run(OpenStore(dir));
        ProgressStore& store = run.world.Store();
        for (const char* key : {"Level", "LoopCount", "Vibration", "Sound"}) EXPECT_TRUE(store.HasKey(key)) << key;
        EXPECT_EQ(store.GetInt("Level"), 1);
        EXPECT_EQ(store.GetInt("LoopCount", -1), 0);
        EXPECT_EQ(store.GetInt("Vibration"), 1);
        EXPECT_EQ(store.GetInt("Sound"), 1);
        EXPECT_EQ(run.Manager().levelText->text, "Level 2");

        run.Frames(3);
        EXPECT_EQ(run.world.scenes.ActiveIndex(), 1) << "level 1 modulo two scenes";
        ASSERT_NE(UISecondManager::instance(), nullptr);
        ASSERT_NE(UIManager::Instance(), nullptr) << "the game state survives the load";

        // The bar fills over 2 s; the money comes right after it.
        run.Frames(115);
        EXPECT_EQ(run.Manager().score, 0);
        EXPECT_NEAR(run.Manager().loadingBar->Value(), 117.0f / 60.0f, 0.05f);
        run.Frames(10);
        EXPECT_EQ(run.Manager().score, 90);
        EXPECT_EQ(run.ScoreLabel(), "90");
        EXPECT_EQ(store.GetInt("baslangicpara"), 1);
        EXPECT_TRUE(run.Manager().loadingScreen->ActiveSelf());
        run.Frames(60);
        EXPECT_FALSE(run.Manager().loadingScreen->ActiveSelf()) << "hidden 1 s after the grant";
        EXPECT_EQ(store.GetInt("Score"), 90);
    }
    GameRun second(OpenStore(dir));
    second.Frames(250);
    EXPECT_EQ(second.Manager().score, 90) << "a second run grants nothing";
}

TEST(UIManagerMoney, ScoreAddAppliesTheMultiplierOnlyToEarnings) {
    struct Case {
        int amount;
        bool numeric;
        int expected;
    };
    const Case cases[] = {{0, false, 100}, {-7, false, 93}, {3, false, 115}, {3, true, 103}, {-150, false, -50}};
    for (const auto& c : cases) {
        GameRun run(std::make_unique<MemoryStore>());
        run.Manager().score = 100;
        if (c.numeric) run.Manager().ScoreAddNumeric(c.amount);
        else Events::ScoreAdded.Invoke(c.amount);  // the way every station pays
        EXPECT_EQ(run.Manager().score, c.expected) << c.amount;
        EXPECT_EQ(run.world.Store().GetInt("Score"), c.expected);
        EXPECT_EQ(run.ScoreLabel(), std::to_string(c.expected));
    }
}

TEST(UIManagerLevels, NextLevelFromTheLastSceneLoopsAndCounts) {
    GameRun run(std::make_unique<MemoryStore>(), {{"loader", BuildLoader}, {"a", BuildEmpty}, {"b", BuildEmpty}});
    run.Frames(3);
    run.Manager().loopStartIndex = 1;
    run.world.scenes.LoadScene(2);
    run.Frames(2);
    ASSERT_EQ(run.world.scenes.ActiveIndex(), 2);
    run.Manager().NextLevel();
    run.Frames(2);
    EXPECT_EQ(run.world.scenes.ActiveIndex(), 1);
    EXPECT_EQ(run.Manager().loopCount, 1);
    EXPECT_EQ(run.world.Store().GetInt("LoopCount"), 1);
}

TEST(UIManagerLevels, RandomNextLevelNeverRepeatsTheActiveScene) {
    GameRun run(std::make_unique<MemoryStore>(),
            {{"loader", BuildLoader}, {"a", BuildEmpty}, {"b", BuildEmpty}, {"c", BuildEmpty}});
    run.Frames(3);
    run.Manager().isRandom = true;
    run.Manager().loopCount = 1;
    run.Manager().loopStartIndex = 1;
    for (int i = 0; i < 40; ++i) {
        const int before = run.world.scenes.ActiveIndex();
        run.Manager().NextLevel();
        run.Frames(1);
        const int after = run.world.scenes.ActiveIndex();
        if (before + 1 < run.world.scenes.Count()) {
            EXPECT_NE(after, before);
            EXPECT_GE(after, 1);
        }
    }
}

TEST(UIManagerLevels, LevelCompletedAdvancesTheSavedLevelAndFadesThePanelIn) {
    GameRun run(std::make_unique<MemoryStore>());
    run.Frames(3);
    run.Manager().LevelCompleted();
    EXPECT_EQ(run.world.Store().GetInt("Level"), 2);
    EXPECT_EQ(run.Manager().currentLevel, 2);
    // 0.3 s, then each child over 0.2 s plus 0.1 s: done after 0.9 s.
    run.Frames(56);
    SceneObject* panel = run.Manager().levelCompleted.Get();
    EXPECT_EQ(panel->GetChild(0)->LocalScale(), vec3(1.0f));
    EXPECT_EQ(panel->GetChild(1)->LocalScale(), vec3(1.0f));
}

TEST(UIManagerSettings, TogglingTwiceRestoresTheSavedSettings) {
    GameRun run(std::make_unique<MemoryStore>());
    run.Manager().DisableOrEnableSound();
    run.Manager().DisableOrEnableVibration();
    EXPECT_EQ(run.world.Store().GetInt("Sound"), 0);
    EXPECT_EQ(run.world.Store().GetInt("Vibration"), 0);
    EXPECT_FALSE(run.Manager().isSoundEnabled);
    run.Manager().DisableOrEnableSound();
    run.Manager().DisableOrEnableVibration();
    EXPECT_EQ(run.world.Store().GetInt("Sound"), 1);
    EXPECT_EQ(run.world.Store().GetInt("Vibration"), 1);
    EXPECT_TRUE(run.Manager().isVibrationEnabled);
}

TEST(UIManagerStart, ADuplicateGivesWayToTheSurvivor) {
    GameRun run(std::make_unique<MemoryStore>());
    run.Frames(3);
    UIManager* first = UIManager::Instance();
    run.world.scenes.LoadScene(0);  // the loader again: its copy must not take over
    run.Frames(2);
    EXPECT_EQ(UIManager::Instance(), first);
    run.Manager().score = 10;
    Events::ScoreAdded.Invoke(1);
    EXPECT_EQ(run.Manager().score, 15) << "money is counted once";
}

TEST(PopUpUI, GrowsAndRestoresExactly) {
    GameRun run(std::make_unique<MemoryStore>());
    run.Frames(3);
    UISecondManager* hub = UISecondManager::instance();
    ASSERT_NE(hub, nullptr);
    SceneObject& sign = run.world.CreateObject("Sign");
    sign.SetLocalScale(vec3(2.0f));
    hub->PopUpUI(&sign, true, vec3(2.0f));
    run.Frames(15);
    EXPECT_NEAR(sign.LocalScale().x, 2.68f, 1e-4f);
    hub->PopUpUI(&sign, false, vec3(2.0f));
    run.Frames(5);
    const float mid = sign.LocalScale().x;
    hub->PopUpUI(&sign, true, vec3(2.0f));  // entering again during the shrink
    run.Frames(15);
    // 1.34 times the size it had when the player came back (larger than 1.34 times the
    // original, since the shrink had not finished); leaving still restores the original.
    EXPECT_NEAR(sign.LocalScale().x, mid * 1.34f, 1e-4f);
    EXPECT_GT(mid, 2.0f);
    hub->PopUpUI(&sign, false, vec3(2.0f));
    run.Frames(15);
    EXPECT_EQ(sign.LocalScale(), vec3(2.0f));
}
