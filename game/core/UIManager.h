#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Signal.h"
#include "engine/data/Fields.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "engine/render/AudioListener.h"
#include "engine/ui/Text.h"
#include "game/core/Callback.h"
#include "game/core/MoneyLedger.h"

class DebugController;

namespace Managers {

// The game state of a run: money (`score`), the level counter and its scene flow, the sound and
// vibration settings and the start of a run behind the loading bar. Lives in the loader scene and
// survives every later load; a later copy destroys its own object.
class UIManager : public engine::Component {
public:
    static UIManager* Instance() { return instance_.Get(); }

    // Money may go below zero: a purchase's last tick can take more than the player has (a debt
    // smaller than one tick, which later earnings pay off). A saved amount is bounded to this
    // range when it is read.
    static constexpr int kLowestScore = -1000000;

    float fadeInOutDuration = 0.0f;
    engine::Ref<engine::Image> soundField;
    std::shared_ptr<engine::Sprite> soundOnImage;
    std::shared_ptr<engine::Sprite> soundOffImage;
    bool isSoundEnabled = true;
    engine::Ref<engine::Image> vibrationField;
    std::shared_ptr<engine::Sprite> vibrationOnImage;
    std::shared_ptr<engine::Sprite> vibrationOffImage;
    bool isVibrationEnabled = true;
    int score = 0;
    engine::Ref<engine::Text> scoreText;
    int scoreMultiplier = 5;
    engine::Ref<engine::Text> levelText;
    engine::Ref<engine::SceneObject> levelCompleted;
    engine::Ref<engine::SceneObject> levelFailed;
    bool _randomHappening = false;
    int loopStartIndex = 0;
    bool isRandom = false;
    int loopCount = 0;
    int currentLevel = 0;
    std::vector<std::shared_ptr<engine::Sprite>> finishSprites;
    engine::Ref<engine::Image> congratsImage;
    engine::Ref<engine::SceneObject> closeDebugButtonPanel;
    engine::Ref<DebugController> debugController;
    engine::Ref<engine::Slider> loadingBar;
    engine::Ref<engine::SceneObject> loadingScreen;
    float waitBeforeLoading = 2.0f;

    static void Describe(engine::Fields<UIManager>& f);

    int Score() const { return score; }
    void ScoreAdd(int a);
    void ScoreAddNumeric(int a);
    // Money earned but still on its way to the money label (a plus-amount label fading out):
    // saved under kOnItsWayKey while any is, and paid in on the next start if the run ended first.
    static constexpr const char* kOnItsWayKey = "pendingScore";
    static constexpr int kMostOnItsWay = 1000000;
    void MoneyOnItsWay(int a);
    // The label has faded: the amount leaves the pending sum and goes into the money.
    void MoneyArrived(int a);
    bool CheckMoney() const { return score > 0; }
    const MoneyLedger& Ledger() const { return ledger_; }

    void LevelCompleted();
    void LevelFailed();
    void NextLevel();
    void RestartLevel();
    void DisableOrEnableSound();
    void DisableOrEnableVibration();
    void ReplaceSoundAndVibrationButton();
    void SingletonThisObject();
    void SceneLoaded(int sceneIndex);

    // The scene a saved level plays in: one of the game scenes after the loader (index 0), or 0
    // when the list holds no game scene.
    static int GameSceneIndex(int level, int sceneCount);

    void OnCreate() override;
    void OnActivate() override;
    void OnFirstFrame() override;
    void OnDeactivate() override;
    void OnDestroy() override;

private:
    engine::Routine Loading();
    void ShowScore();
    void ShowLevel();
    engine::AudioListener* MainAudioListener() const;

    static inline engine::Ref<UIManager> instance_;
    bool duplicate_ = false;
    MoneyLedger ledger_;
    long long onItsWay_ = 0;
    engine::Signal<int>::Token sceneLoadedToken_ = 0;
};

}  // namespace Managers
