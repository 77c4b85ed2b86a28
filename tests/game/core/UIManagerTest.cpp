/*
 * Runs the UIManager game state and the UISecondManager scene hub inside a real World, with scenes
 * built in code and a store in memory or in a temporary SQLite file. A GameRun loads the loader
 * scene and is stepped by fixed frames when a test needs the game scene or a timed effect; the
 * test then calls the manager or raises an Events signal and compares fields, labels and saved
 * keys. The manager outlives scene loads while the hub belongs to its scene, so the hub is looked
 * up after loading. Events is shared by successive runs and must be cleared between them.
 */
#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "engine/core/World.h"
#include "engine/data/CallList.h"
#include "engine/data/Fields.h"
#include "engine/render/AudioListener.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/Sprite.h"
#include "game/core/Callback.h"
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

// Fixed step of 60 frames a second, so waits in the tests are counted in frames: 0.2 s is 12 of
// them.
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
    // The panel's children start at scale 0 and a fade-in brings them to 1, which is how the tests
    // tell a shown panel from a hidden one.
    world.NewObjectUnderConstruction("A", &panel).SetLocalScale(vec3(0.0f));
    world.NewObjectUnderConstruction("B", &panel).SetLocalScale(vec3(0.0f));
    manager.levelCompleted = &panel;
    SceneObject& failed = world.NewObjectUnderConstruction("Failed", &root);
    world.NewObjectUnderConstruction("A", &failed).SetLocalScale(vec3(0.0f));
    manager.levelFailed = &failed;
    manager.congratsImage = &world.NewObjectUnderConstruction("Congrats", &root).AddComponent<Image>();
    // The frame counts waited for in the panel tests are worked out from this 0.2 s; a change here
    // means counting them again.
    manager.fadeInOutDuration = 0.2f;
    return true;
}

// A game scene: the hub, and the main camera with its audio listener.
bool BuildGame(World& world, std::vector<std::string>&) {
    world.NewObjectUnderConstruction("Hub", nullptr).AddComponent<UISecondManager>();
    SceneObject& camera = world.NewObjectUnderConstruction("Camera", nullptr);
    // Marked main so that Camera::Main can find it. The listener goes on the same object, where
    // the sound test looks for it.
    camera.AddComponent<Camera>().isMain = true;
    camera.AddComponent<AudioListener>();
    return true;
}

// A scene without hub or camera, for tests that follow just the active scene index. Moving between
// levels must therefore work with neither present.
bool BuildEmpty(World& world, std::vector<std::string>&) {
    world.NewObjectUnderConstruction("Empty", nullptr);
    return true;
}

// A world started at the loader scene, with the given store. The UIManager exists as soon as the
// constructor returns, before any frame is stepped, and several tests rely on that.
struct GameRun {
    World world;
    explicit GameRun(std::unique_ptr<ProgressStore> store, std::vector<SceneEntry> scenes = {})
        : world(Options(std::move(store))) {
        // Events outlives a single world, so callbacks an earlier run may have left are dropped
        // before the loader's manager can add its own. Clearing after LoadScene would cut the new
        // manager off.
        Events::Clear();
        // An empty list means the usual pair, the loader at index 0 and one game scene at index 1.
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
        // The inner scope closes the first run and its store before the same database file is
        // opened again below.
        GameRun run(OpenStore(dir));
        ProgressStore& store = run.world.Store();
        for (const char* key : {"Level", "LoopCount", "Vibration", "Sound"}) EXPECT_TRUE(store.HasKey(key)) << key;
        EXPECT_EQ(store.GetInt("Level"), 1);
        // The default of -1 tells a stored 0 from a missing key.
        EXPECT_EQ(store.GetInt("LoopCount", -1), 0);
        EXPECT_EQ(store.GetInt("Vibration"), 1);
        EXPECT_EQ(store.GetInt("Sound"), 1);
        // The label shows the level plus one, so saved level 1 reads "Level 2".
        EXPECT_EQ(run.Manager().levelText->text, "Level 2");

        run.Frames(3);
        EXPECT_EQ(run.world.scenes.ActiveIndex(), 1) << "level 1 modulo two scenes";
        ASSERT_NE(UISecondManager::instance(), nullptr);
        ASSERT_NE(UIManager::Instance(), nullptr) << "the game state survives the load";

        // The bar fills over 2 s, one frame time a frame from 0 in the first frame: the loop
        // runs while the timer is at most 2, that is 121 frames, and the money comes in the
        // next one, frame 122. The screen goes 1 s (60 frames) later, in frame 182.
        run.Frames(117);
        EXPECT_EQ(run.Manager().score, 0);
        EXPECT_NEAR(run.Manager().loadingBar->Value(), 119.0f / 60.0f, 1e-4f);
        run.Frames(1);
        EXPECT_EQ(run.Manager().score, 0) << "frame 121";
        run.Frames(1);
        EXPECT_EQ(run.Manager().score, 90) << "frame 122";
        EXPECT_EQ(run.ScoreLabel(), "90");
        EXPECT_EQ(store.GetInt("baslangicpara"), 1);
        run.Frames(59);
        EXPECT_TRUE(run.Manager().loadingScreen->ActiveSelf()) << "frame 181";
        run.Frames(1);
        EXPECT_FALSE(run.Manager().loadingScreen->ActiveSelf()) << "hidden in frame 182, 1 s after the grant";
        EXPECT_EQ(store.GetInt("Score"), 90);
    }
    // The file already holds baslangicpara, and 250 frames go well past frame 122, so a second
    // grant would have shown up by the time the score is read.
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
    // Positive amounts are paid five times over: 100 + 3 x 5 = 115. Zero and negative amounts go
    // in as they are, ScoreAddNumeric skips the multiplier, and the score may fall below zero: 100
    // - 150 = -50.
    const Case cases[] = {{0, false, 100}, {-7, false, 93}, {3, false, 115}, {3, true, 103}, {-150, false, -50}};
    for (const auto& c : cases) {
        GameRun run(std::make_unique<MemoryStore>());
        run.Manager().score = 100;
        if (c.numeric) run.Manager().ScoreAddNumeric(c.amount);
        else Events::ScoreAdded.Invoke(c.amount);  // the way every station pays
        EXPECT_EQ(run.Manager().score, c.expected) << c.amount;
        // No frame has been stepped: the save and the label are updated within the call.
        EXPECT_EQ(run.world.Store().GetInt("Score"), c.expected);
        EXPECT_EQ(run.ScoreLabel(), std::to_string(c.expected));
    }
}

TEST(UIManagerLevels, NextLevelFromTheLastSceneLoopsAndCounts) {
    GameRun run(std::make_unique<MemoryStore>(), {{"loader", BuildLoader}, {"a", BuildEmpty}, {"b", BuildEmpty}});
    run.Frames(3);
    // The loop goes back to this scene, which keeps it off the loader at 0. From scene 2 of three,
    // 2 + 1 reaches the count, so NextLevel loops to 1 and raises loopCount from 0 to 1.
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
    // The same seed draws the same numbers: each move is the draw in [loopStartIndex, count), moved
    // off the active scene, except from the last scene, which loops to loopStartIndex undrawn.
    run.world.random.Seed(7);
    Random mirror(7);
    int drawnOnTheActive = 0;
    for (int i = 0; i < 40; ++i) {
        const int before = run.world.scenes.ActiveIndex();
        int expected = 1;
        // The mirror must draw exactly when NextLevel does. From scene 3 of four nothing is drawn
        // and the move goes to 1; one extra draw here would shift the comparisons that follow.
        if (before + 1 < run.world.scenes.Count()) {
            expected = mirror.Range(1, 4);
            if (expected == before) {
                ++drawnOnTheActive;
                // Stays within the list, because a draw happens from scene 1 or 2, so before + 1
                // is 3 at the highest.
                expected = before + 1;
            }
        }
        run.Manager().NextLevel();
        run.Frames(1);
        const int after = run.world.scenes.ActiveIndex();
        ASSERT_EQ(after, expected) << "move " << i << " from scene " << before;
        EXPECT_NE(after, before);
    }
    EXPECT_GT(drawnOnTheActive, 0) << "the seed must also exercise a draw on the active scene";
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
    // No frame has run, so the loader is the active scene and there is no camera or listener. The
    // toggles must still change the flags and save them.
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
    // 10 + 1 x 5 = 15; a second manager still listening to ScoreAdded could add the 5 again.
    EXPECT_EQ(run.Manager().score, 15) << "money is counted once";
}

TEST(PopUpUI, GrowsAndRestoresExactly) {
    GameRun run(std::make_unique<MemoryStore>());
    run.Frames(3);
    UISecondManager* hub = UISecondManager::instance();
    ASSERT_NE(hub, nullptr);
    SceneObject& sign = run.world.CreateObject("Sign");
    sign.SetLocalScale(vec3(2.0f));
    // Growing multiplies the scale the sign has now by 1.34, here 2 x 1.34 = 2.68, while shrinking
    // goes to the scale passed in. The 15 frames, 0.25 s, are enough for either.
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
    // Shows that the shrink was caught part way; at exactly 2 the check above could not tell the
    // current scale from the original.
    EXPECT_GT(mid, 2.0f);
    hub->PopUpUI(&sign, false, vec3(2.0f));
    run.Frames(15);
    EXPECT_EQ(sign.LocalScale(), vec3(2.0f));
}

TEST(UIManagerMoney, SumsPastTheIntRangeStopAtItsEnds) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* name;
        int start;
        int amount;
        bool numeric;
        int expected;
    };
    // The multiplier applies before the bound: 500000000 x 5 = 2500000000 is past the top of
    // 2147483647. From the top less 10, 3 x 5 = 15 overshoots by 5; from the top less 15 it lands
    // exactly on it. Spending has no multiplier, so -1 from the top takes off just 1.
    const Case cases[] = {
        {"an earning whose multiple passes the top", 0, 500000000, false, kMax},
        {"an earning just past the top", kMax - 10, 3, false, kMax},
        {"an earning that just fits", kMax - 15, 3, false, kMax},
        {"a numeric earning past the top", kMax - 1, 5, true, kMax},
        {"spending past the bottom", kMin + 5, -100, false, kMin},
        {"a numeric loss past the bottom", kMin + 5, kMin, true, kMin},
        {"spending from the top", kMax, -1, false, kMax - 1},
    };
    for (const auto& c : cases) {
        GameRun run(std::make_unique<MemoryStore>());
        run.Manager().score = c.start;
        if (c.numeric) run.Manager().ScoreAddNumeric(c.amount);
        else Events::ScoreAdded.Invoke(c.amount);
        EXPECT_EQ(run.Manager().score, c.expected) << c.name;
        EXPECT_EQ(run.world.Store().GetInt("Score"), c.expected) << c.name;
        EXPECT_EQ(run.ScoreLabel(), std::to_string(c.expected)) << c.name;
    }
}

// The loader is scene 0 and never a game scene: the saved level picks among the scenes after it.
TEST(UIManagerStart, TheSavedLevelPicksAGameSceneNeverTheLoader) {
    struct Case {
        int level;
        int scenes;
        int expected;
    };
    // The level counts from 1 over the scenes after the loader and wraps: with 3 scenes, level 3
    // is (3 - 1) mod 2 + 1 = 1. Level 0 wraps backwards to the last game scene, 2, and -1 to 1.
    // With no scene after the loader the result is 0.
    const Case cases[] = {{1, 2, 1}, {2, 2, 1}, {7, 2, 1}, {0, 2, 1},   {1, 3, 1},   {2, 3, 2},
                          {3, 3, 1}, {4, 3, 2}, {0, 3, 2}, {-1, 3, 1}, {1, 1, 0}, {1, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(UIManager::GameSceneIndex(c.level, c.scenes), c.expected) << "level " << c.level << " of "
                                                                            << c.scenes << " scenes";

    // And as a run loads it: an even level with the shipped list of the loader and one game scene.
    for (const auto& [level, list, expected] :
         {std::tuple{2, 2, 1}, std::tuple{2, 3, 2}, std::tuple{3, 3, 1}}) {
        auto store = std::make_unique<MemoryStore>();
        store->SetInt("Level", level);
        std::vector<SceneEntry> scenes = {{"loader", BuildLoader}, {"game", BuildGame}};
        if (list == 3) scenes.push_back({"second", BuildGame});
        GameRun run(std::move(store), std::move(scenes));
        run.Frames(3);
        EXPECT_EQ(run.world.scenes.ActiveIndex(), expected) << "level " << level << " of " << list << " scenes";
        EXPECT_NE(UISecondManager::instance(), nullptr);
    }
}

TEST(UIManagerLevels, LevelFailedShowsTheMoneyAndFadesItsPanelIn) {
    GameRun run(std::make_unique<MemoryStore>());
    run.Frames(3);
    run.Manager().score = 42;
    run.Manager().LevelFailed();
    EXPECT_EQ(run.ScoreLabel(), "42");
    run.Frames(30); // 0.3 s, then its one child over 0.2 s
    EXPECT_EQ(run.Manager().levelFailed->GetChild(0)->LocalScale(), vec3(1.0f));
    EXPECT_EQ(run.Manager().levelCompleted->GetChild(0)->LocalScale(), vec3(0.0f)) << "the other panel stays";
}

TEST(UIManagerLevels, RestartLevelFadesBothPanelsOutAndReloadsTheActiveScene) {
    GameRun run(std::make_unique<MemoryStore>());
    run.Frames(3);
    // Puts the failed panel in its shown state by hand, without waiting for a fade-in. It hangs
    // under the surviving Managers object, so the same child can be checked after the reload.
    run.Manager().levelFailed->GetChild(0)->SetLocalScale(vec3(1.0f));
    // A handle, not an address: the fresh copy may well be made where the old one was.
    Ref<UISecondManager> hubBefore(UISecondManager::instance());
    ASSERT_TRUE(hubBefore);
    run.Manager().RestartLevel();
    run.Frames(2);
    EXPECT_EQ(run.world.scenes.ActiveIndex(), 1);
    EXPECT_FALSE(hubBefore) << "the old copy of the scene is gone";
    EXPECT_NE(UISecondManager::instance(), nullptr) << "a fresh copy of the scene";
    run.Frames(40);
    EXPECT_EQ(run.Manager().levelFailed->GetChild(0)->LocalScale(), vec3(0.0f));
    // 3 + 2 + 40 = 45 frames is well short of the grant in frame 122, so 0 is still the right
    // score.
    EXPECT_EQ(run.Manager().score, 0) << "the game state survived the reload";
}

TEST(UIManagerLevels, NextLevelFromTheEndSavesTheMoneyRefreshesTheLabelAndStopsTheConfetti) {
    GameRun run(std::make_unique<MemoryStore>());
    run.Frames(3);
    int stopped = 0;
    // Added after the GameRun exists, since its constructor clears Events.
    Events::StopConfettiesEvent.Add(Callback<>(&stopped, 1, [&stopped] { ++stopped; }));
    run.Manager().score = 77; // in memory only, as after a run of earnings the save missed
    run.Manager().currentLevel = 4;
    // Scene 1 is the last of two, so NextLevel takes the end-of-list path and loops back to 1.
    // What follows is checked without a frame, so it has to happen inside the call.
    run.Manager().loopStartIndex = 1;
    run.Manager().NextLevel();
    EXPECT_EQ(run.world.Store().GetInt("Score"), 77) << "the end of the list saves the money";
    EXPECT_EQ(run.Manager().levelText->text, "Level 5");
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(run.world.Store().GetInt("Level"), 1) << "only LevelCompleted advances the saved level";
}

TEST(UIManagerLevels, TheCongratulationPictureChangesOnTheLoopsSceneOrWhenRandom) {
    struct Case {
        const char* name;
        int currentLevel; // before LevelCompleted adds one
        bool isRandom;
        bool changes;
    };
    // Two scenes, the game scene (1) active: the picture changes when 1 equals the new level plus
    // (loopCount x loopStartIndex) mod 2, or with isRandom.
    const Case cases[] = {{"the level after matches the active scene", 0, false, true},
                          {"any other level", 1, false, false},
                          {"any level with isRandom", 1, true, true}};
    // With loopCount at 0 the sum is just the new level: from 0 it becomes 1 and matches the
    // active scene, from 1 it becomes 2 and does not.
    for (const auto& c : cases) {
        GameRun run(std::make_unique<MemoryStore>());
        run.Frames(3);
        auto picture = std::make_shared<Sprite>();
        picture->size = vec2(40.0f, 30.0f);
        // With one picture in the list, any pick must be this one, so comparing pointers shows
        // whether the picture changed.
        run.Manager().finishSprites = {picture};
        run.Manager().currentLevel = c.currentLevel;
        run.Manager().isRandom = c.isRandom;
        run.Manager().LevelCompleted();
        Image* image = run.Manager().congratsImage.Get();
        EXPECT_EQ(image->sprite == picture, c.changes) << c.name;
        EXPECT_EQ(run.Manager()._randomHappening, c.isRandom) << c.name;
    }
}

TEST(UIManagerSettings, TheAudioListenerFollowsTheSoundSetting) {
    // A saved "sound off" reaches the game scene's listener when the scene has loaded.
    auto quiet = std::make_unique<MemoryStore>();
    quiet->SetInt("Sound", 0);
    GameRun run(std::move(quiet));
    run.Frames(3);
    AudioListener* listener = Camera::Main(run.world)->Owner().GetComponent<AudioListener>();
    ASSERT_NE(listener, nullptr);
    EXPECT_FALSE(listener->IsEnabled());

    // Toggled twice, the listener is back as it was, and so is the setting.
    run.Manager().DisableOrEnableSound();
    EXPECT_TRUE(listener->IsEnabled());
    EXPECT_TRUE(run.Manager().isSoundEnabled);
    run.Manager().DisableOrEnableSound();
    EXPECT_FALSE(listener->IsEnabled());
    EXPECT_FALSE(run.Manager().isSoundEnabled);
    EXPECT_EQ(run.world.Store().GetInt("Sound"), 0);
}

TEST(SceneHub, CarBuildedRunsOnTheFirstFrameOnlyOnceACarWasBuilt) {
    for (const bool built : {false, true}) {
        World world;
        Events::Clear();
        if (built) world.Store().SetInt("caruretildi", 1);
        SceneObject& desk = world.CreateObject("Desk");
        desk.SetActive(false);
        // Built by hand so that the call list can be filled before FinishConstruction starts the
        // hub.
        SceneObject& o = world.NewObjectUnderConstruction("Hub", nullptr);
        auto& hub = o.AddComponent<UISecondManager>();
        Call reveal;
        reveal.object = Ref<SceneObject>(&desk);
        // Entry 0 of the table must be the method that sets an object active from a Bool argument;
        // reordering the table would break this test.
        reveal.method = &SceneObjectMethods().at(0);
        reveal.arg.kind = CallArg::Kind::Bool;
        reveal.arg.b = true;
        hub.CarBuilded.calls.push_back(reveal);
        world.FinishConstruction(o);
        EXPECT_FALSE(desk.ActiveSelf()) << "not before the first frame";
        world.Step(kFrame);
        EXPECT_EQ(desk.ActiveSelf(), built) << (built ? "with" : "without") << " the saved key";
        if (!built) {
            hub.CarBuildedEventActivate(); // the first car, wired in the scene
            EXPECT_TRUE(desk.ActiveSelf());
        }
    }
}

TEST(SceneHub, ScoreCheckReadsTheSavedMoney) {
    GameRun run(std::make_unique<MemoryStore>());
    run.Frames(3);
    UISecondManager* hub = UISecondManager::instance();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->ScoreCheck(), 0) << "nothing saved yet";
    run.Manager().score = 500; // not saved
    EXPECT_EQ(hub->ScoreCheck(), 0) << "the save, not the game state's memory";
    hub->ScoreAdd(2);
    // The pay goes on the score in memory and is then saved: 500 + 2 x 5 = 510.
    EXPECT_EQ(hub->ScoreCheck(), 510);
}

// A purchase's last tick may leave a debt; it survives a restart (only absurd amounts are bounded).
TEST(SceneHub, ADebtLeftByAPurchaseIsReadBackAsItIs) {
    auto store = std::make_unique<MemoryStore>();
    // Marks the starting money as granted, so that nothing is added to the debt at start-up.
    store->SetInt("baslangicpara", 1);
    store->SetInt("Score", -7);
    GameRun run(std::move(store));
    run.Frames(3);
    UISecondManager* hub = UISecondManager::instance();
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->ScoreCheck(), -7);
    EXPECT_EQ(run.Manager().score, -7);
    hub->ScoreAdd(2);
    EXPECT_EQ(hub->ScoreCheck(), 3) << "earnings pay the debt off";
}
