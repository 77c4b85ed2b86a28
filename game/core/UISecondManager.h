#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/CallList.h"
#include "engine/data/Fields.h"
#include "game/core/VoidEvent.h"

// The scene hub of a game scene: every component changes money through it and reaches the
// scene's shared references through `instance`.
class UISecondManager : public engine::Component {
public:
    using VoidEvent = EventScripts::GameAssets::GameEvents::VoidEvent;

    static UISecondManager* instance() { return instance_.Get(); }

    engine::Ref<engine::SceneObject> engineSinglePref;
    engine::Ref<engine::SceneObject> paintOptionsUI;
    engine::Ref<engine::SceneObject> boxParent;
    engine::Ref<engine::SceneObject> exit;
    engine::Ref<engine::SceneObject> max_UI;
    std::shared_ptr<VoidEvent> railEngine;
    std::shared_ptr<VoidEvent> railMetal;
    std::shared_ptr<VoidEvent> railGlass;
    std::shared_ptr<VoidEvent> railTyre;
    std::shared_ptr<VoidEvent> railPaint;
    std::shared_ptr<VoidEvent> carBoughtEvent;
    std::shared_ptr<VoidEvent> justPutOneMaterial;
    engine::CallList CarBuilded;
    engine::Ref<engine::SceneObject> moneyCreationField;
    engine::Ref<engine::SceneObject> moneyReachingPoint;

    static void Describe(engine::Fields<UISecondManager>& f);

    // Spending is a negative amount; earnings are multiplied by the game state's multiplier.
    void ScoreAdd(int a);
    // The saved money (0 when nothing was ever saved); spenders compare prices against it.
    int ScoreCheck();
    void CarBuildedEventActivate();
    // A plus-amount label for money earned by car work: "+amount" from the pool "moneyText" swells
    // at the creation field, drifts to the reaching point while it fades, and adds `amount`
    // (without the multiplier) when it is gone, 1.5 s after the call.
    void SpawnMoney(int amount);
    // Swells a station's sign while the player stands in it and restores it on leaving.
    void PopUpUI(engine::SceneObject* ui, bool isInTrigger, const engine::vec3& origScale);

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;

private:
    static inline engine::Ref<UISecondManager> instance_;
};
