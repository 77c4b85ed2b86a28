#include "game/economy/BuyZone.h"

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/store/ProgressStore.h"
#include "engine/store/SavedValue.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/Haptics.h"
#include "game/core/TagManager.h"
#include "game/core/UIManager.h"
#include "game/core/UISecondManager.h"
#include "engine/audio/AudioSource.h"
#include "game/core/Sounds.h"

#include <algorithm>

namespace {

constexpr float kWaitBeforeBuy = 1.0f;
constexpr float kSliderDrain = 0.2f;
constexpr float kWaitSliderFull = 100.0f;
constexpr int kTickPulseMs = 10;
// Sixty frame times of 1/60 s add up to a hair under one second in floats.
constexpr float kTimeSlack = 1e-4f;

float FrameTime(const engine::Component& c) {
    return c.GetWorld().time.unscaledDeltaTime;
}

} // namespace

std::vector<std::string> BuyZone::PhaseNames() {
    return {"locked", "waiting", "paying", "interrupted", "bought"};
}

int BuyZone::TickAmount(int remaining, int current) {
    if (remaining <= 50) return 1;
    if (remaining >= 150 && remaining < 250) return 6;
    if (remaining >= 250 && remaining <= 999) return 10;
    return current;
}

void BuyZone::Pulse(int milliseconds) {
    GameHaptics::Pulse(GetWorld(), milliseconds);
}

void BuyZone::Warn(const std::string& what) const {
    GetWorld().log.Warning(Owner().Path() + " (" + Type().name + "): " + what);
}

void BuyZone::ShowPrice() {
    if (engine::Text* text = moneyTxt.Get()) text->SetText(std::to_string(MoneyForBuy));
}

void BuyZone::OnActivate() {
    CheckIfAlreadyBuy();
}

void BuyZone::OnFirstFrame() {
    if (!PrepareFirstFrame()) return;
    if (engine::Slider* s = slider.Get()) s->maxValue = static_cast<float>(MoneyForBuy);
    ShowPrice();
    value = MoneyForBuy;
    CheckIfAlreadyBuy();

    engine::ProgressStore& store = GetWorld().Store();
    const std::string key = saveName + "mfb";
    if (!store.HasKey(key)) return;
    // A saved remaining price outside 0..full price (a price lowered in a new version, a damaged
    // save) would pay the wrong amount: it is bounded to the price as it stands now.
    MoneyForBuy = engine::BoundedSavedInt(store, key, MoneyForBuy, 0, std::max(value, 0));
    if (engine::Slider* s = slider.Get()) s->SetValue(static_cast<float>(value - MoneyForBuy));
    ShowPrice();
    // Paid in full in an earlier run that ended before the purchase was written: it completes
    // now, since a player without money could never enter to finish it.
    if (MoneyForBuy <= 0 && phase != Phase::bought) Complete();
}

void BuyZone::CheckIfAlreadyBuy() {
    // Read for presence only: whatever value it holds, the key means bought.
    if (!GetWorld().Store().HasKey(saveName)) return;
    phase = Phase::bought;
    ShowBought();
}

void BuyZone::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& o = other.Owner();
    // A bought zone only shows its content until it goes: it takes no more money.
    if (!o.CompareTag(TagManager::PLAYER_TAG) || phase == Phase::bought) return;
    UISecondManager* hub = UISecondManager::instance();
    if (!hub || hub->ScoreCheck() <= 0) return;
    player = &o;
    // A second enter without an exit between must not run two waits or two payments at once.
    StopRoutine(StartBuy);
    StopRoutine(BuySeats);
    phase = Phase::waiting;
    StartBuy = StartRoutine(CheckIfUserStillOn());
}

void BuyZone::OnTriggerExit(engine::Collider& other) {
    if (!other.Owner().CompareTag(TagManager::PLAYER_TAG) || phase == Phase::bought) return;
    if (StartBuy) {
        StopRoutine(StartBuy);
        StartRoutine(ResetSlider());
    }
    if (BuySeats) StopRoutine(BuySeats);
    if (phase == Phase::waiting || phase == Phase::paying) phase = Phase::interrupted;
}

engine::Routine BuyZone::CheckIfUserStillOn() {
    float elapsed = 0.0f;
    while (elapsed < kWaitBeforeBuy - kTimeSlack) {
        elapsed += FrameTime(*this);
        if (engine::Slider* s = waitBeforeBuySlider.Get())
            s->SetValue(kWaitSliderFull * engine::Clamp01(elapsed / kWaitBeforeBuy));
        co_await engine::NextFrame{};
    }
    phase = Phase::paying;
    BuySeats = StartRoutine(BuySeat());
}

engine::Routine BuyZone::BuySeat() {
    while (true) {
        if (MoneyForBuy <= 0) {
            Complete();
            co_return;
        }
        moneyDecreaseAmount = TickAmount(MoneyForBuy, moneyDecreaseAmount);
        UISecondManager* hub = UISecondManager::instance();
        if (!hub) co_return;
        if (hub->ScoreCheck() <= 0) {
            phase = Phase::interrupted;
            StartRoutine(ResetSlider());
            co_return;
        }
        // A tick never takes more than the price still owed: a scene-set amount above the
        // remainder would otherwise charge the player past the price. A tick below 1 would never
        // finish the purchase.
        const int tick = std::clamp(moneyDecreaseAmount, 1, MoneyForBuy);
        hub->ScoreAdd(-tick);
        MoneyForBuy -= tick;
        // Saved after the tick, in the same frame's commit as the money it took, so that a restart
        // never forgets a tick the player has paid for.
        GetWorld().Store().SetInt(saveName + "mfb", MoneyForBuy);
        Pulse(kTickPulseMs);
        if (engine::Slider* s = slider.Get()) s->SetValue(static_cast<float>(value - MoneyForBuy));
        ShowPrice();
        co_await engine::NextFrame{};
    }
}

void BuyZone::Complete() {
    GetWorld().Store().SetInt(saveName, 1);
    phase = Phase::bought;
    engine::AudioSource::PlayFrom(*this, Sounds::kPurchase);
    StartRoutine(PlaceActivateWithScale());
    if (!HideCanvases()) return;
    CompletionExtras();
    // Only a scene-set tick above 50 can leave the money below zero here. Nothing more is taken
    // and nothing is given back: the purchase stands and later earnings pay the debt off, while
    // every spender refuses to start with money at or below zero.
    if (const Managers::UIManager* state = Managers::UIManager::Instance(); state && state->Score() < 0)
        Warn("purchase completed with the money at " + std::to_string(state->Score()));
}

bool BuyZone::HideCanvases() {
    bool all = true;
    for (int i = 0; i < 2; ++i) {
        engine::SceneObject* child = Owner().GetChild(i);
        engine::Canvas* canvas = child ? child->GetComponent<engine::Canvas>() : nullptr;
        if (canvas)
            canvas->SetEnabled(false);
        else
            all = false;
    }
    return all;
}

engine::Routine BuyZone::ResetSlider() {
    engine::Slider* s = waitBeforeBuySlider.Get();
    if (!s) co_return;
    const float start = s->Value();
    float elapsed = 0.0f;
    while (elapsed < kSliderDrain) {
        elapsed += FrameTime(*this);
        if (engine::Slider* w = waitBeforeBuySlider.Get())
            w->SetValue(start * (1.0f - engine::Clamp01(elapsed / kSliderDrain)));
        co_await engine::NextFrame{};
    }
}
