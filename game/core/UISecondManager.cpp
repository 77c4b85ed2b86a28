/*
 * Passes a game scene's money changes on to the surviving UIManager and plays the label that
 * carries earned money to the counter. Spending and earning leave as an event, while the balance
 * is read back from the store, where UIManager writes it at each change. SpawnMoney announces an
 * amount as pending when its label starts and reports it as arrived when the animation completes.
 */
#include "game/core/UISecondManager.h"

#include "engine/core/World.h"
#include "engine/store/SavedValue.h"
#include "engine/store/ProgressStore.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "game/core/Events.h"
#include "game/core/PoolSystem.h"
#include "game/core/UIManager.h"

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
        .Method("ScoreAdd", &UISecondManager::ScoreAdd)
        .Method("SpawnMoney", &UISecondManager::SpawnMoney);
}

// The newest hub takes over without a check, so OnDestroy clears the reference only if it still
// points to this one. An old hub destroyed after its successor was created leaves the successor in
// place.
void UISecondManager::OnCreate() { instance_ = this; }

void UISecondManager::OnFirstFrame() {
    // Only the presence of the key counts; its value is not read.
    if (GetWorld().Store().HasKey("caruretildi")) CarBuilded.Invoke();
}

void UISecondManager::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
}

// UIManager::ScoreAdd listens to this event while that manager is active.
void UISecondManager::ScoreAdd(int a) { Events::ScoreAdded.Invoke(a); }

int UISecondManager::ScoreCheck() {
    return engine::BoundedSavedInt(GetWorld().Store(), "Score", 0, Managers::UIManager::kLowestScore,
                                   std::numeric_limits<int>::max());
}

void UISecondManager::CarBuildedEventActivate() { CarBuilded.Invoke(); }

void UISecondManager::PopUpUI(engine::SceneObject* ui, bool isInTrigger, const engine::vec3& origScale) {
    if (!ui) return;
    // The swell starts from the scale at the time of the call, whereas leaving goes to the fixed
    // origScale. A sign at scale 1 grows to 1.34, so callers should keep the scale from before the
    // swell.
    const engine::vec3 target = isInTrigger ? ui->LocalScale() * 1.34f : origScale;
    GetWorld().Tweens().LocalScale(engine::Ref<engine::SceneObject>(ui), target, 0.25f);
}

void UISecondManager::SpawnMoney(int amount) {
    constexpr float kSwellTime = 0.5f;
    constexpr float kDriftTime = 1.0f;
    PoolSystem* pool = PoolSystem::instance.Get();
    engine::SceneObject* label = pool ? pool->SpawnFromPool("moneyText", nullptr) : nullptr;
    if (!label) return;
    engine::SceneObject* field = moneyCreationField.Get();
    engine::SceneObject* reach = moneyReachingPoint.Get();
    auto* text = label->GetComponentInChildren<engine::Text>();
    if (!field || !reach || !text) {
        // Handed straight back: a label that cannot show would never return to its pool.
        label->SetActive(false);
        return;
    }
    // Announced only once the label is sure to play, because its completion is what calls
    // MoneyArrived for the same amount.
    if (Managers::UIManager* game = Managers::UIManager::Instance()) game->MoneyOnItsWay(amount);
    label->SetParent(field, true);
    label->SetLocalScale(engine::vec3(0.0f));
    label->SetLocalPosition(engine::vec3(0.0f));
    text->SetText("+" + std::to_string(amount));
    // The visible colour is kept so that completion can restore it; otherwise the pooled label
    // would come back transparent at its next use.
    const engine::Color color = text->GetColor();
    engine::Color faded = color;
    faded.w = 0.0f;

    engine::TweenManager& tweens = GetWorld().Tweens();
    const engine::Ref<engine::SceneObject> ref(label);
    const engine::Ref<engine::Text> textRef(text);
    // Append waits for the step before it and Join runs beside the last one appended, so the fade
    // shares the drift's second. The reaching point is read now, and later moves of it are not
    // followed.
    tweens.Sequence()
        .Append(tweens.LocalScale(ref, engine::vec3(1.5f), kSwellTime))
        .Append(tweens.LocalPosition(ref, reach->LocalPosition(), kDriftTime))
        .Join(engine::TweenColor(*text, faded, kDriftTime))
        .OnComplete([ref, textRef, color, amount] {
            // The label and its text are looked up again because they may have gone during the
            // animation. The payment stands outside both tests and does not depend on them.
            if (engine::SceneObject* l = ref.Get()) {
                l->SetLocalScale(engine::vec3(0.0f));
                l->SetActive(false);
            }
            if (engine::Text* t = textRef.Get()) t->SetColor(color);
            if (Managers::UIManager* game = Managers::UIManager::Instance()) game->MoneyArrived(amount);
        });
}
