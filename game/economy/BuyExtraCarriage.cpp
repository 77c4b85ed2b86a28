/*
 * Finishes the purchase of the player's pallet and hides the zone. A fresh purchase runs the
 * routine, which needs the player who entered the zone and changes that player's stack. A purchase
 * found in the save goes through ShowBought instead, which needs no player.
 */
#include "game/economy/BuyExtraCarriage.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "game/economy/BuyZoneReveal.h"
#include "game/player/PlayerStackController.h"

void BuyExtraCarriage::Describe(engine::Fields<BuyExtraCarriage>& f) {
    f.Field("placeActivate", &BuyExtraCarriage::placeActivate)
        .Field("MoneyForBuy", &BuyExtraCarriage::MoneyForBuy)
        .Field("moneyTxt", &BuyExtraCarriage::moneyTxt)
        .Field("slider", &BuyExtraCarriage::slider)
        .Field("waitBeforeBuySlider", &BuyExtraCarriage::waitBeforeBuySlider)
        .Field("moneyDecreaseAmount", &BuyExtraCarriage::moneyDecreaseAmount)
        .State("value", &BuyExtraCarriage::value)
        .Field("saveName", &BuyExtraCarriage::saveName)
        .State("player", &BuyExtraCarriage::player)
        .Field("tut_event", &BuyExtraCarriage::tut_event)
        .State("phase", &BuyExtraCarriage::phase)
        .EnumNames(PhaseNames());
}

// Replaces the base version, which would start PlaceActivateWithScale: on a load no player has
// entered yet, and tut_event must not fire again.
void BuyExtraCarriage::ShowBought() {
    if (engine::SceneObject* display = placeActivate.Get()) display->SetActive(false);
    Owner().SetActive(false);
}

engine::Routine BuyExtraCarriage::PlaceActivateWithScale() {
    tut_event.Invoke();
    if (engine::SceneObject* display = placeActivate.Get()) display->SetActive(false);
    engine::SceneObject* buyer = player.Get();
    PlayerStackController* stack = buyer ? buyer->GetComponent<PlayerStackController>() : nullptr;
    // Without a buyer that has a stack the routine ends here: the display is already hidden, but
    // the zone object stays active.
    if (!stack) co_return;
    if (engine::SceneObject* palet = stack->palet.Get()) palet->SetActive(true);
    // Complete wrote the save key before starting this routine, so the key that pallet mode
    // follows is already present.
    stack->StackPositionHandler();
    // The pallet is bought for its room: the capacity takes the pallet base now, not only at the
    // next run or the next capacity upgrade.
    stack->MaxStackCountUpdated();
    if (auto* animator = buyer->GetComponentInChildren<engine::Animator>()) animator->SetTrigger("palet");
    co_await engine::Wait(kRevealWait);
    Pulse(kRevealPulseMs);
    Owner().SetActive(false);
}
