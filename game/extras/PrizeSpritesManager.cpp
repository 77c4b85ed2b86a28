/*
 * Reveals a series of prize pictures, one step for each completed level. OnCreate restores the
 * saved prize index and percentage, and OnFirstFrame sorts the prizes and draws the current one. A
 * completed level then triggers both ShowSprites, which opens the panel and starts IncreaseAmount,
 * and ReplaceSprites, which redraws the saved state. IncreaseAmount animates the slider and, only
 * when the animation ends, stores the new percentage or moves to the next prize through
 * IncreaseOrder. While it runs the slider is ahead of the percentage field, which still holds the
 * last stored value.
 */
#include "game/extras/PrizeSpritesManager.h"

#include "engine/core/World.h"
#include "engine/store/SavedValue.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UITweens.h"
#include "game/core/Events.h"
#include "game/core/Helper.h"

#include <algorithm>
#include <cmath>

void PrizeSpritesManager::Describe(engine::Fields<PrizeSpritesManager>& f) {
    f.Field("prizeSprites", &PrizeSpritesManager::prizeSprites)
        .Field("percentageText", &PrizeSpritesManager::percentageText)
        .Field("prizeSpriteArea", &PrizeSpritesManager::prizeSpriteArea)
        .Field("light", &PrizeSpritesManager::light)
        .Field("sliderBackground", &PrizeSpritesManager::sliderBackground)
        .Field("fillImage", &PrizeSpritesManager::fillImage)
        .Field("fillArea", &PrizeSpritesManager::fillArea)
        .Field("nextButton", &PrizeSpritesManager::nextButton)
        .Field("getImage", &PrizeSpritesManager::getImage)
        .Field("nextImage", &PrizeSpritesManager::nextImage);
    f.State("_slider", &PrizeSpritesManager::_slider)
        .State("destroyAfterLoad", &PrizeSpritesManager::destroyAfterLoad)
        .State("prizeSpritesOrder", &PrizeSpritesManager::prizeSpritesOrder)
        .State("percentage", &PrizeSpritesManager::percentage);
    f.Method("ShowSprites", &PrizeSpritesManager::ShowSprites)
        .Method("ReplaceSprites", &PrizeSpritesManager::ReplaceSprites)
        .Method("HideSprites", &PrizeSpritesManager::HideSprites);
}

std::string PrizeSpritesManager::PercentText(float value) {
    const double v = static_cast<double>(value);
    double whole = std::round(v);
    // std::round takes halves away from zero, so exact halves are redone by rounding half the
    // value and doubling it: 2.5 gives 1.25, then 1, then 2, while 3.5 gives 1.75, then 2, then 4.
    // Widening a float to double is exact, which makes the comparison with 0.5 reliable.
    if (std::fabs(v - std::trunc(v)) == 0.5) whole = 2.0 * std::round(v / 2.0);
    return std::to_string(static_cast<long long>(whole)) + "%";
}

void PrizeSpritesManager::OnCreate() {
    engine::World& world = GetWorld();
    engine::ProgressStore& store = world.Store();
    if (!store.HasKey(kOrderKey)) store.SetInt(kOrderKey, 0);
    if (!store.HasKey(kPercentageKey)) store.SetFloat(kPercentageKey, 0.0f);
    // Past the last prize means every prize was revealed (the manager then retires).
    prizeSpritesOrder = engine::BoundedSavedInt(store, kOrderKey, 0, 0, static_cast<int>(prizeSprites.size()));
    percentage = engine::BoundedSavedFloat(store, kPercentageKey, 0.0f, 0.0f, 100.0f);
}

void PrizeSpritesManager::OnActivate() {
    Events::LevelCompletedEvent.Add(Callback<>(this, &PrizeSpritesManager::ShowSprites));
    Events::LevelCompletedEvent.Add(Callback<>(this, &PrizeSpritesManager::ReplaceSprites));
    // The lambda holds a bare this, so the connection has to be cut in OnDeactivate. A token of 0
    // stands for no connection.
    sceneLoadedToken_ = GetWorld().scenes.sceneLoaded.Connect([this](int index) { OnSceneLoaded(index); });
}

void PrizeSpritesManager::OnDeactivate() {
    Events::LevelCompletedEvent.Remove(Callback<>(this, &PrizeSpritesManager::ShowSprites));
    Events::LevelCompletedEvent.Remove(Callback<>(this, &PrizeSpritesManager::ReplaceSprites));
    if (sceneLoadedToken_) GetWorld().scenes.sceneLoaded.Disconnect(sceneLoadedToken_);
    sceneLoadedToken_ = 0;
}

void PrizeSpritesManager::OnFirstFrame() {
    engine::SceneObject* area = prizeSpriteArea.Get();
    _slider = area ? area->GetComponent<engine::Slider>() : nullptr;
    // Every prize was already revealed in an earlier run, or the list is empty, so the panel
    // switches itself off.
    if (!HasCurrentPrize()) {
        Owner().SetActive(false);
        return;
    }
    // The saved order is an index into the sorted list, so sorting has to come before
    // ReplaceSprites. With order values 3, 1, 2, index 0 means the prize with order 1. The stable
    // sort keeps entries of equal order in their listed sequence, so a saved index finds the same
    // prize on the next run.
    std::stable_sort(prizeSprites.begin(), prizeSprites.end(),
                     [](const PrizeSprites& a, const PrizeSprites& b) { return a.order < b.order; });
    ReplaceSprites();
}

// The index runs from 0 up to and including the list size; the size itself means that no prize is
// left.
bool PrizeSpritesManager::HasCurrentPrize() const {
    return prizeSpritesOrder < static_cast<int>(prizeSprites.size());
}

void PrizeSpritesManager::ShowPercentage(float value) {
    if (engine::Text* text = percentageText.Get()) text->SetText(PercentText(value));
}

// Draws the stored state, not the animated one. After a prize is completed nothing calls this
// until the next level ends, so the full picture stays on show although the index has already
// moved on.
void PrizeSpritesManager::ReplaceSprites() {
    if (!HasCurrentPrize()) return;
    const PrizeSprites& prize = prizeSprites[static_cast<std::size_t>(prizeSpritesOrder)];
    if (engine::Image* background = sliderBackground.Get()) {
        background->SetSprite(prize.maskedVersion);
        // The silhouette must take its native size before the fill area copies that size, or the
        // picture revealed over it would not line up.
        background->SetNativeSize();
        auto* backgroundRect = background->Owner().GetComponent<engine::RectTransform>();
        if (engine::RectTransform* fill = fillArea.Get(); fill && backgroundRect)
            fill->SetSize(backgroundRect->Size());
    }
    if (engine::Image* fill = fillImage.Get()) {
        fill->SetSprite(prize.original);
        fill->fillMethod = engine::FillMethod::Vertical;
        fill->fillOrigin = 0;
    }
    ShowPercentage(percentage);
    if (engine::Slider* slider = _slider.Get()) slider->SetValue(percentage);
}

void PrizeSpritesManager::ShowSprites() {
    engine::World& world = GetWorld();
    // The area is shrunk away when the panel is dismissed; it comes back with the panel.
    if (engine::SceneObject* area = prizeSpriteArea.Get()) area->SetLocalScale(engine::vec3(1.0f));
    world.Tweens().LocalScale(&Owner(), engine::vec3(1.0f), 1.0f).SetEase(engine::Ease::InOutCirc);
    // The button stays at zero scale until the slider animation completes, so the player cannot
    // move on before the progress is stored.
    if (engine::SceneObject* button = nextButton.Get()) button->SetLocalScale(engine::vec3(0.0f));
    if (engine::Text* text = percentageText.Get()) text->SetAlpha(1.0f);
    StartRoutine(IncreaseAmount());
}

engine::Routine PrizeSpritesManager::IncreaseAmount() {
    // The manager may be gone after the wait or when a tween callback runs, so they reach it
    // through this reference and check it each time.
    const engine::Ref<PrizeSpritesManager> self(this);
    if (engine::SceneObject* button = nextButton.Get()) {
        if (auto* picture = button->GetComponent<engine::Image>()) {
            // The percentage is still the value before this level. At 75 the coming step of 25
            // fills the picture, so the button shows getImage; at 50 it ends at 75 and shows
            // nextImage. The 0.1 tolerance absorbs float error.
            picture->SetSprite(std::fabs(percentage - 75.0f) <= 0.1f ? getImage : nextImage);
            picture->SetNativeSize();
        }
        button->SetLocalScale(engine::vec3(0.0f));
    }
    if (engine::Image* rays = light.Get()) {
        rays->SetEnabled(false);
        rays->Owner().SetLocalScale(engine::vec3(0.0f));
    }
    // The pause also gives ReplaceSprites, raised by the same event, time to set the slider to the
    // stored percentage before the animation starts from it.
    co_await engine::Wait(1.5f);
    PrizeSpritesManager* me = self.Get();
    engine::Slider* slider = me ? me->_slider.Get() : nullptr;
    if (!slider) co_return;
    const engine::Ref<engine::Slider> sliderRef(slider);
    // The target comes from the stored percentage, not from the slider: a stored 25 leads to 50
    // over one second.
    engine::TweenValue(*slider, me->percentage + kStep, 1.0f)
        .OnUpdate([self, sliderRef] {
            PrizeSpritesManager* m = self.Get();
            if (m && sliderRef) m->ShowPercentage(sliderRef->Value());
        })
        .OnComplete([self, sliderRef] {
            PrizeSpritesManager* m = self.Get();
            if (!m || !sliderRef) return;
            engine::World& world = m->GetWorld();
            if (engine::SceneObject* button = m->nextButton.Get())
                world.Tweens().LocalScale(button, engine::vec3(1.7f), 0.5f);
            if (engine::Image* rays = m->light.Get()) {
                engine::SceneObject& raysObject = rays->Owner();
                // This has to come before the new tweens, which are started on the same object.
                // The spin loops without end, so it would not stop by itself.
                world.Tweens().Kill(&raysObject); // the spin of an earlier level
                rays->SetEnabled(true);
                world.Tweens().LocalScale(&raysObject, engine::vec3(1.0f), 0.5f);
                // A whole turn every second: the shortest way to 360 degrees would not turn at all.
                world.Tweens()
                    .LocalRotation(&raysObject, engine::vec3(0.0f, 0.0f, 360.0f), 1.0f,
                                   engine::RotateMode::Full)
                    .SetLoops(-1);
            }
            const float reached = sliderRef->Value();
            if (std::fabs(reached - 100.0f) <= 0.1f) {
                // The index is copied before IncreaseOrder advances it, so a later click claims
                // the prize just revealed: with index 2 the listener keeps 2 while the field
                // becomes 3.
                const std::size_t completed = static_cast<std::size_t>(m->prizeSpritesOrder);
                engine::SceneObject* buttonObject = m->nextButton.Get();
                if (auto* button = buttonObject ? buttonObject->GetComponent<engine::Button>() : nullptr)
                    button->AddListener(
                        [self, completed] {
                            PrizeSpritesManager* owner = self.Get();
                            if (owner && completed < owner->prizeSprites.size())
                                owner->prizeSprites[completed].claimEvent.Invoke();
                        },
                        m);
                m->IncreaseOrder();
            } else {
                // Only an animation that ran to its end counts; if it is cut short, the stored
                // percentage stays as it was.
                m->percentage = reached;
                m->GetWorld().Store().SetFloat(kPercentageKey, m->percentage);
            }
        });
}

void PrizeSpritesManager::IncreaseOrder() {
    engine::ProgressStore& store = GetWorld().Store();
    prizeSpritesOrder += 1;
    store.SetInt(kOrderKey, prizeSpritesOrder);
    percentage = 0.0f;
    // Index and percentage are saved together, so a restart begins the next prize at zero instead
    // of carrying over the old progress.
    store.SetFloat(kPercentageKey, 0.0f);
    // Retire once no prize is left to reveal, as a later start does on its first frame.
    if (!HasCurrentPrize()) destroyAfterLoad = true;
}

void PrizeSpritesManager::HideSprites() {
    StartRoutine(Helper::ScaleChanger(prizeSpriteArea, engine::vec3(1.0f), engine::vec3(0.0f), 1.0f));
}

void PrizeSpritesManager::OnSceneLoaded(int) {
    // Retiring waits for a scene load, which leaves the last full picture on screen to be claimed
    // until then.
    if (destroyAfterLoad) StartRoutine(DestroyAfterSeconds(1.0f));
}

engine::Routine PrizeSpritesManager::DestroyAfterSeconds(float seconds) {
    const engine::Ref<PrizeSpritesManager> self(this);
    co_await engine::Wait(seconds);
    // The object is switched off, not destroyed.
    if (PrizeSpritesManager* me = self.Get()) me->Owner().SetActive(false);
}
