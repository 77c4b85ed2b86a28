#include "game/economy/BuyAITrigger.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "game/economy/BuyZoneReveal.h"

namespace {

constexpr float kBeforeHire = 0.2f;
constexpr float kAfterHire = 0.01f;

} // namespace

void BuyAITrigger::Describe(engine::Fields<BuyAITrigger>& f) {
    f.Field("AI_", &BuyAITrigger::AI_)
        .Field("MoneyForBuy", &BuyAITrigger::MoneyForBuy)
        .Field("moneyTxt", &BuyAITrigger::moneyTxt)
        .Field("slider", &BuyAITrigger::slider)
        .Field("waitBeforeBuySlider", &BuyAITrigger::waitBeforeBuySlider)
        .Field("moneyDecreaseAmount", &BuyAITrigger::moneyDecreaseAmount)
        .State("value", &BuyAITrigger::value)
        .Field("saveName", &BuyAITrigger::saveName)
        .State("player", &BuyAITrigger::player)
        .State("phase", &BuyAITrigger::phase)
        .EnumNames(PhaseNames());
}

engine::Routine BuyAITrigger::PlaceActivateWithScale() {
    co_await engine::Wait(kBeforeHire);
    engine::SceneObject* worker = AI_.Get();
    if (!worker) co_return;
    // A worker kept out of sight until hired (the cashier behind the desk) comes on here, at the
    // hire and on every later load: left hidden, it never started and the hire paid for nothing.
    if (!worker->ActiveSelf()) worker->SetActive(true);
    if (auto* animator = worker->GetComponentInChildren<engine::Animator>()) animator->SetTrigger("bought");
    Pulse(kRevealPulseMs);
    co_await engine::Wait(kAfterHire);
    Owner().SetActive(false);
}
