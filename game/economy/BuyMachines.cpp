/*
 * Reveals a bought machine, waits, then opens the next zone of the chain before hiding its own.
 * The base class starts the same routine for a new purchase and for one found in the save, so the
 * chain is opened again on later loads.
 */
#include "game/economy/BuyMachines.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "game/economy/BuyZoneReveal.h"

void BuyMachines::Describe(engine::Fields<BuyMachines>& f) {
    f.Field("placeActivate", &BuyMachines::placeActivate)
        .Field("MoneyForBuy", &BuyMachines::MoneyForBuy)
        .Field("moneyTxt", &BuyMachines::moneyTxt)
        .Field("slider", &BuyMachines::slider)
        .Field("waitBeforeBuySlider", &BuyMachines::waitBeforeBuySlider)
        .Field("nextObjectToBuy", &BuyMachines::nextObjectToBuy)
        .Field("moneyDecreaseAmount", &BuyMachines::moneyDecreaseAmount)
        .State("value", &BuyMachines::value)
        .Field("saveName", &BuyMachines::saveName)
        .State("player", &BuyMachines::player)
        .Field("tut_event", &BuyMachines::tut_event)
        .State("phase", &BuyMachines::phase)
        .EnumNames(PhaseNames());
}

// The result tells PlaceActivateWithScale whether the chain goes on and this zone may hide itself.
bool BuyMachines::OpenNextObjectToBuy() {
    engine::SceneObject* next = nextObjectToBuy.Get();
    if (!next) return false;
    RevealBuyZone(next);
    return true;
}

engine::Routine BuyMachines::PlaceActivateWithScale() {
    // Fires on a restored purchase too, since this class keeps the base ShowBought.
    tut_event.Invoke();
    HideCanvases();
    if (engine::SceneObject* machine = placeActivate.Get()) ScaleInRevealed(*machine);
    // The next zone opens only after this wait, so the machine's reveal comes first.
    co_await engine::Wait(kRevealWait);
    // A machine zone is a link of a chain; without its next link it stays where it is (bought,
    // inert, its canvases off) rather than guessing what comes next.
    if (!OpenNextObjectToBuy()) {
        Warn("nextObjectToBuy is not set; the bought zone stays in place");
        co_return;
    }
    Pulse(kRevealPulseMs);
    co_await engine::NextFrame{};
    Owner().SetActive(false);
}
