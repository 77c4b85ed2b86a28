/*
 * Keeps the player's money, level number and sound and vibration settings in memory and in the
 * store, and moves the game from scene to scene. Creation settles which copy survives, then reads
 * the store; activation connects the scene and money events; the first frame starts the loading
 * routine. A money change is noted in the ledger, added with saturation, saved and shown in one
 * go, so the store never waits for a later save. A copy marked as duplicate leaves the create,
 * activate and first-frame steps early, so those steps rely on the mark being set first.
 */
#include "game/core/UIManager.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/store/ProgressStore.h"
#include "engine/store/SavedValue.h"
#include "engine/ui/Button.h"
#include "game/core/Events.h"
#include "game/core/Helper.h"
#include "game/presentation/DebugController.h"


namespace {
// More levels (and loops of the level list) than a player plays in years, one a minute; what a save
// says beyond it is damage, and the level label and the next level's number would overflow.
constexpr int kLevelsReachable = 1000000;
}  // namespace
namespace Managers {

void UIManager::Describe(engine::Fields<UIManager>& f) {
    // The quoted names are plain strings, separate from the identifiers beside them, so renaming a
    // member leaves its key as it was.
    f.Field("fadeInOutDuration", &UIManager::fadeInOutDuration)
        .Field("soundField", &UIManager::soundField)
        .Field("soundOnImage", &UIManager::soundOnImage)
        .Field("soundOffImage", &UIManager::soundOffImage)
        .Field("vibrationField", &UIManager::vibrationField)
        .Field("vibrationOnImage", &UIManager::vibrationOnImage)
        .Field("vibrationOffImage", &UIManager::vibrationOffImage)
        .Field("scoreText", &UIManager::scoreText)
        .Field("scoreMultiplier", &UIManager::scoreMultiplier)
        .Field("levelText", &UIManager::levelText)
        .Field("levelCompleted", &UIManager::levelCompleted)
        .Field("levelFailed", &UIManager::levelFailed)
        .Field("loopStartIndex", &UIManager::loopStartIndex)
        .Field("isRandom", &UIManager::isRandom)
        .Field("finishSprites", &UIManager::finishSprites)
        .Field("congratsImage", &UIManager::congratsImage)
        .Field("closeDebugButtonPanel", &UIManager::closeDebugButtonPanel)
        .Field("debugController", &UIManager::debugController)
        .Field("loadingBar", &UIManager::loadingBar)
        .Field("loadingScreen", &UIManager::loadingScreen)
        .Field("waitBeforeLoading", &UIManager::waitBeforeLoading);
    // Read from the save on create: the run's own state, never scene data.
    f.State("isSoundEnabled", &UIManager::isSoundEnabled)
        .State("isVibrationEnabled", &UIManager::isVibrationEnabled)
        .State("score", &UIManager::score)
        .State("_randomHappening", &UIManager::_randomHappening)
        .State("loopCount", &UIManager::loopCount)
        .State("currentLevel", &UIManager::currentLevel);
    f.Method("LevelCompleted", &UIManager::LevelCompleted)
        .Method("LevelFailed", &UIManager::LevelFailed)
        .Method("NextLevel", &UIManager::NextLevel)
        .Method("RestartLevel", &UIManager::RestartLevel)
        .Method("DisableOrEnableSound", &UIManager::DisableOrEnableSound)
        .Method("DisableOrEnableVibration", &UIManager::DisableOrEnableVibration)
        .Method("ScoreAdd", &UIManager::ScoreAdd)
        .Method("ScoreAddNumeric", &UIManager::ScoreAddNumeric);
}

namespace {

// Money is saved as an int: a sum past its range stays at the nearest end instead of wrapping.
int SaturatedSum(int score, long long change) {
    // The sum is made in 64 bits because the int addition itself could overflow before any clamp.
    // With a score of 2147483640 and a change of 90 the sum is 2147483730, which is stored as
    // 2147483647.
    const long long sum = static_cast<long long>(score) + change;
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

// Claims the shared instance or gives way to the one that holds it. Comparing with `this` lets the
// holder call it again without destroying itself.
void UIManager::SingletonThisObject() {
    if (instance_ && instance_.Get() != this) {
        // A second copy (the loader scene loaded again) gives way to the surviving one. It takes
        // no further part: it neither reads the store nor listens to money changes before it goes.
        duplicate_ = true;
        GetWorld().Destroy(Owner());
        return;
    }
    instance_ = this;
    GetWorld().MarkSurvivesLoads(Owner());
}

// The singleton check comes first because it sets the duplicate mark tested right after it. From
// there each value is read from the store within bounds, and a missing key is written with its
// starting value.
void UIManager::OnCreate() {
    SingletonThisObject();
    if (duplicate_) return;
    engine::ProgressStore& store = GetWorld().Store();
    ShowScore();
    // The lower bound is the debt limit and not 0, so a debt such as -12 is still owed after a
    // restart.
    score = engine::BoundedSavedInt(store, "Score", 0, kLowestScore, std::numeric_limits<int>::max());
    // Money that was on its way to the label when the last run ended is the player's all the same.
    if (store.HasKey(kOnItsWayKey)) {
        // The late amount is added as it stands, without the multiplier, just as MoneyArrived
        // would have added it.
        const int late = engine::BoundedSavedInt(store, kOnItsWayKey, 0, 0, kMostOnItsWay);
        score = SaturatedSum(score, late);
        store.SetInt("Score", score);
        // With the key gone, the next start cannot pay the same amount again.
        store.DeleteKey(kOnItsWayKey);
    }
    // The ledger opens after the late money has been added, so that money counts as part of the
    // opening sum and not as a change noted during this run.
    ledger_ = MoneyLedger{};
    ledger_.opening = score;
    ShowScore();
    if (!store.HasKey("Level")) store.SetInt("Level", 1);
    currentLevel = engine::BoundedSavedInt(store, "Level", 1, 0, kLevelsReachable);
    ShowLevel();
    if (!store.HasKey("LoopCount")) store.SetInt("LoopCount", 0);
    loopCount = engine::BoundedSavedInt(store, "LoopCount", 0, 0, kLevelsReachable);
    if (!store.HasKey("Vibration")) store.SetInt("Vibration", 1);
    // Just the value 1 means on; any other saved number reads as off. The Sound key follows the
    // same rule.
    isVibrationEnabled = store.GetInt("Vibration", 1) == 1;
    if (!store.HasKey("Sound")) store.SetInt("Sound", 1);
    isSoundEnabled = store.GetInt("Sound", 1) == 1;
}

void UIManager::OnActivate() {
    if (duplicate_) return;
    sceneLoadedToken_ = GetWorld().scenes.sceneLoaded.Connect([this](int index) { SceneLoaded(index); });
    Events::ScoreAdded.Add(Callback<int>(this, &UIManager::ScoreAdd));
}

// Undoes OnActivate. A token of 0 means nothing is connected, which is also the state of a
// duplicate, and resetting it keeps a second call from disconnecting twice.
void UIManager::OnDeactivate() {
    if (sceneLoadedToken_) GetWorld().scenes.sceneLoaded.Disconnect(sceneLoadedToken_);
    sceneLoadedToken_ = 0;
    Events::ScoreAdded.Remove(Callback<int>(this, &UIManager::ScoreAdd));
}

// A duplicate is destroyed while the survivor is registered, so the reference is cleared only by
// the object it points to.
void UIManager::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
}

void UIManager::OnFirstFrame() {
    if (duplicate_) return;
    StartRoutine(Loading());
}

// Runs across frames: it wires the debug button, starts the scene load, fills the bar, pays the
// starting money once and then hides the screen. References are fetched again after each wait
// because their objects may have gone in the meantime.
engine::Routine UIManager::Loading() {
    engine::World& world = GetWorld();
    if (DebugController* debug = debugController.Get()) {
        engine::SceneObject* panel = closeDebugButtonPanel.Get();
        if (auto* button = panel ? panel->GetComponent<engine::Button>() : nullptr) {
            // The listener keeps a reference and looks the controller up at the click, so a click
            // after the controller has gone does nothing.
            engine::Ref<DebugController> target(debug);
            button->AddListener(
                [target] {
                    if (DebugController* d = target.Get()) d->CloseDebug();
                },
                debug);
        }
    }
    // The load starts before the bar so that both run at the same time. Index 0 means there is no
    // game scene, and loading it would bring the loader up again.
    const int index = GameSceneIndex(currentLevel, world.scenes.Count());
    if (index > 0) world.scenes.LoadSceneInBackground(index);
    if (engine::Slider* bar = loadingBar.Get()) bar->SetMaxValue(waitBeforeLoading);
    float timer = 0.0f;
    // The bar shows elapsed time, not the progress of the load. With a wait of 2 s and frames of
    // 0.5 s it is set to 0, 0.5, 1, 1.5 and 2; with a wait of 0 it is still set once.
    while (timer <= waitBeforeLoading) {
        if (engine::Slider* bar = loadingBar.Get()) bar->SetValue(timer);
        timer += world.time.deltaTime;
        co_await engine::NextFrame{};
    }
    // The key marks the starting money as paid, so a save gets it once. It goes through ScoreAdd
    // and is multiplied: with a multiplier of 5 the player receives 90.
    if (!world.Store().HasKey("baslangicpara")) {
        ScoreAdd(18);
        world.Store().SetInt("baslangicpara", 1);
    }
    co_await engine::Wait(1.0f);
    if (engine::SceneObject* screen = loadingScreen.Get()) screen->SetActive(false);
}

void UIManager::ShowScore() {
    if (engine::Text* t = scoreText.Get()) t->SetText(std::to_string(score));
}

void UIManager::ShowLevel() {
    if (engine::Text* t = levelText.Get()) t->SetText("Level " + std::to_string(currentLevel + 1));
}

int UIManager::GameSceneIndex(int level, int sceneCount) {
    // Scene 0 is the loader itself; the levels run over the game scenes after it, the first
    // level (1) on the first game scene.
    const int gameScenes = sceneCount - 1;
    // Without a game scene the modulo below would divide by zero.
    if (gameScenes < 1) return 0;
    // Adding gameScenes before the second modulo keeps the step from going negative. With 4 scenes
    // there are 3 game scenes: level 1 gives scene 1, level 3 scene 3, level 4 scene 1 again, and
    // level 0 gives scene 3.
    const int step = static_cast<int>(((static_cast<long long>(level) - 1) % gameScenes + gameScenes) % gameScenes);
    return 1 + step;
}

// Changes the money and multiplies gains only, so a price is taken as it stands: with a multiplier
// of 5, 18 adds 90 while -18 takes 18. It also answers the ScoreAdded event. The product is
// 64-bit, and the ledger gets the full change even where the score saturates.
void UIManager::ScoreAdd(int a) {
    long long change = a;
    if (a >= 0) change *= scoreMultiplier;
    ledger_.Note(change);
    score = SaturatedSum(score, change);
    GetWorld().Store().SetInt("Score", score);
    ShowScore();
}

// Only the saved copy is capped; the running sum keeps the true amount so that later arrivals
// subtract correctly. With 1200000 pending, 1000000 is saved, and once 300000 has arrived the
// saved value is 900000.
void UIManager::MoneyOnItsWay(int a) {
    if (a <= 0) return;
    onItsWay_ += a;
    GetWorld().Store().SetInt(kOnItsWayKey, static_cast<int>(std::min<long long>(onItsWay_, kMostOnItsWay)));
}

// Counterpart of MoneyOnItsWay for the same amount. The pending sum stops at 0 if more arrives
// than was announced, and at 0 its key is deleted so the next start finds nothing to pay.
void UIManager::MoneyArrived(int a) {
    if (a > 0) {
        onItsWay_ = std::max(0LL, onItsWay_ - a);
        engine::ProgressStore& store = GetWorld().Store();
        if (onItsWay_ == 0) store.DeleteKey(kOnItsWayKey);
        else store.SetInt(kOnItsWayKey, static_cast<int>(std::min<long long>(onItsWay_, kMostOnItsWay)));
    }
    ScoreAddNumeric(a);
}

// Adds the amount without the multiplier, for sums that are already final.
void UIManager::ScoreAddNumeric(int a) {
    ledger_.Note(a);
    score = SaturatedSum(score, a);
    GetWorld().Store().SetInt("Score", score);
    ShowScore();
}

// Raises and saves the level at once, before any scene change, so a player who quits at this panel
// resumes on the next level.
void UIManager::LevelCompleted() {
    engine::World& world = GetWorld();
    _randomHappening = isRandom;
    ShowScore();
    StartRoutine(Helper::FadeIn(engine::vec3(1.0f), levelCompleted, fadeInOutDuration));
    world.Store().SetInt("Score", score);
    currentLevel += 1;
    world.Store().SetInt("Level", currentLevel);
    const int n = world.scenes.Count();
    if (n <= 0) return;
    const int i = world.scenes.ActiveIndex();
    // Reduced to the range 0 to n - 1: with 5 scenes, loopCount 2 and loopStartIndex 3 the offset
    // is 6 % 5 = 1. The comparison below uses currentLevel as already raised above.
    const int loopOffset = ((loopCount * loopStartIndex) % n + n) % n;
    if ((i % n + n) % n == currentLevel + loopOffset || _randomHappening) {
        // With no finishSprites the size is 0, and the test below keeps the pick from indexing the
        // empty list.
        const int pick = world.random.Range(0, static_cast<int>(finishSprites.size()));
        engine::Image* image = congratsImage.Get();
        if (image && pick < static_cast<int>(finishSprites.size())) {
            image->SetSprite(finishSprites[static_cast<std::size_t>(pick)]);
            image->SetNativeSize();
        }
    }
}

void UIManager::LevelFailed() {
    ShowScore();
    StartRoutine(Helper::FadeIn(engine::vec3(1.0f), levelFailed, fadeInOutDuration));
}

// Chooses the next scene from the active scene's index, not from currentLevel. The fades use the
// helper of LevelCompleted with a zero vector in place of one.
void UIManager::NextLevel() {
    engine::World& world = GetWorld();
    StartRoutine(Helper::FadeIn(engine::vec3(0.0f), levelCompleted, fadeInOutDuration));
    StartRoutine(Helper::FadeIn(engine::vec3(0.0f), levelFailed, fadeInOutDuration));
    const int n = world.scenes.Count();
    const int i = world.scenes.ActiveIndex();
    int target = i + 1;
    // Past the last scene a new loop begins: with 5 scenes and scene 4 active, loopCount goes up,
    // is saved, and play continues at loopStartIndex.
    if (i + 1 >= n) {
        loopCount += 1;
        world.Store().SetInt("Score", score);
        world.Store().SetInt("LoopCount", loopCount);
        target = loopStartIndex;
    } else if (isRandom && loopCount >= 1) {
        // Random picks start after the first full loop. If the pick is the active scene, its
        // neighbour is taken so the same level does not follow itself.
        target = world.random.Range(loopStartIndex, n);
        if (target == i) target = i + 1 < n ? i + 1 : i - 1;
    }
    world.scenes.LoadScene(target);
    // LevelCompleted raised the number without touching the label, so the new level appears here.
    ShowLevel();
    Events::StopConfettiesEvent.Invoke();
}

// Reloads the active scene and leaves money, level and loop count as they are.
void UIManager::RestartLevel() {
    engine::World& world = GetWorld();
    StartRoutine(Helper::FadeIn(engine::vec3(0.0f), levelCompleted, fadeInOutDuration));
    StartRoutine(Helper::FadeIn(engine::vec3(0.0f), levelFailed, fadeInOutDuration));
    world.scenes.LoadScene(world.scenes.ActiveIndex());
}

// Looked up at each call because the main camera can differ from scene to scene. The result is
// null without a main camera or without a listener on it, so callers test it.
engine::AudioListener* UIManager::MainAudioListener() const {
    engine::Camera* camera = engine::Camera::Main(GetWorld());
    return camera ? camera->Owner().GetComponent<engine::AudioListener>() : nullptr;
}

// The setting flips and is saved even when there is no listener; SceneLoaded then applies it after
// the next load.
void UIManager::DisableOrEnableSound() {
    if (engine::AudioListener* listener = MainAudioListener()) listener->SetEnabled(!listener->IsActiveAndEnabled());
    isSoundEnabled = !isSoundEnabled;
    GetWorld().Store().SetInt("Sound", isSoundEnabled ? 1 : 0);
    ReplaceSoundAndVibrationButton();
}

void UIManager::DisableOrEnableVibration() {
    isVibrationEnabled = !isVibrationEnabled;
    GetWorld().Store().SetInt("Vibration", isVibrationEnabled ? 1 : 0);
    ReplaceSoundAndVibrationButton();
}

void UIManager::ReplaceSoundAndVibrationButton() {
    if (engine::Image* image = soundField.Get()) image->SetSprite(isSoundEnabled ? soundOnImage : soundOffImage);
    if (engine::Image* image = vibrationField.Get())
        image->SetSprite(isVibrationEnabled ? vibrationOnImage : vibrationOffImage);
}

// The main camera may be another one after a load, so the sound setting has to be put on its
// listener again.
void UIManager::SceneLoaded(int) {
    if (DebugController* debug = debugController.Get()) debug->CloseDebug();
    if (engine::AudioListener* listener = MainAudioListener()) listener->SetEnabled(isSoundEnabled);
    ReplaceSoundAndVibrationButton();
}

}  // namespace Managers
