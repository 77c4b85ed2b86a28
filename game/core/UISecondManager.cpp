#include "game/core/UISecondManager.h"

#include "engine/core/World.h"
#include "engine/store/SavedValue.h"
#include "engine/store/ProgressStore.h"
#include "engine/tween/TweenManager.h"
#include "game/core/Events.h"

#include <limits>

void UISecondManager::Describe(engine::Fields<UISecondManager>& f) {
    f.Field("engineSinglePref", &UISecondManager::engineSinglePref)
        .Field("paintOptionsUI", &UISecondManager::paintOptionsUI)
        .Field("boxParent", &UISecondManager::boxParent)
        .Field("exit", &UISecondManager::exit)
        .Field("max_UI", &UISecondManager::max_UI)
        .Field("railEngine", &UISecondManager::railEngine)
        .Field("railMetal", &UISecondManager::railMetal)
        .Field("railGlass", &UISecondManager::railGlass)
        .Field("railTyre", &UISecondManager::railTyre)
        .Field("railPaint", &UISecondManager::railPaint)
        .Field("carBoughtEvent", &UISecondManager::carBoughtEvent)
        .Field("justPutOneMaterial", &UISecondManager::justPutOneMaterial)
        .Field("CarBuilded", &UISecondManager::CarBuilded)
        .Field("moneyCreationField", &UISecondManager::moneyCreationField)
        .Field("moneyReachingPoint", &UISecondManager::moneyReachingPoint);
    f.Method("CarBuildedEventActivate", &UISecondManager::CarBuildedEventActivate)
        .Method("ScoreAdd", &UISecondManager::ScoreAdd);
}

void UISecondManager::OnCreate() { instance_ = this; }

void UISecondManager::OnFirstFrame() {
    if (GetWorld().Store().HasKey("caruretildi")) CarBuilded.Invoke();
}

void UISecondManager::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
}

void UISecondManager::ScoreAdd(int a) { Events::ScoreAdded.Invoke(a); }

int UISecondManager::ScoreCheck() {
    return engine::BoundedSavedInt(GetWorld().Store(), "Score", 0, 0, std::numeric_limits<int>::max());
}

void UISecondManager::CarBuildedEventActivate() { CarBuilded.Invoke(); }

void UISecondManager::PopUpUI(engine::SceneObject* ui, bool isInTrigger, const engine::vec3& origScale) {
    if (!ui) return;
    const engine::vec3 target = isInTrigger ? ui->LocalScale() * 1.34f : origScale;
    GetWorld().Tweens().LocalScale(engine::Ref<engine::SceneObject>(ui), target, 0.25f);
}
