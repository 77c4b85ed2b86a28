/*
 * Guards a factory place: its rail is switched off on the first frame and on again once the place
 * has been revealed. The base class drives the payment and starts the reveal routine, both for a
 * new purchase and for one found in the save. Test places skip the rail steps.
 */
#include "game/economy/BuyPlaceTrigger.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "game/assembly/RailController.h"
#include "game/economy/BuyZoneReveal.h"

using engine::SceneObject;

void BuyPlaceTrigger::Describe(engine::Fields<BuyPlaceTrigger>& f) {
    f.Field("placeActivate", &BuyPlaceTrigger::placeActivate)
        .Field("MoneyForBuy", &BuyPlaceTrigger::MoneyForBuy)
        .Field("moneyTxt", &BuyPlaceTrigger::moneyTxt)
        .Field("slider", &BuyPlaceTrigger::slider)
        .Field("waitBeforeBuySlider", &BuyPlaceTrigger::waitBeforeBuySlider)
        .Field("nextObjectToBuy", &BuyPlaceTrigger::nextObjectToBuy)
        .Field("moneyDecreaseAmount", &BuyPlaceTrigger::moneyDecreaseAmount)
        .State("value", &BuyPlaceTrigger::value)
        .Field("saveName", &BuyPlaceTrigger::saveName)
        .State("player", &BuyPlaceTrigger::player)
        .Field("tut_event", &BuyPlaceTrigger::tut_event)
        .Field("isTestPlace", &BuyPlaceTrigger::isTestPlace)
        .Field("carObjectTest", &BuyPlaceTrigger::carObjectTest)
        .Field("buyedPlace", &BuyPlaceTrigger::buyedPlace)
        .State("phase", &BuyPlaceTrigger::phase)
        .EnumNames(PhaseNames());
}

RailController* BuyPlaceTrigger::Rail() const {
    const SceneObject* place = placeActivate.Get();
    return place ? place->GetComponent<RailController>() : nullptr;
}

// Returning false makes OnFirstFrame stop before it sets the labels, records the full price or
// restores the saved remainder.
bool BuyPlaceTrigger::PrepareFirstFrame() {
    if (isTestPlace) return true;
    RailController* rail = Rail();
    if (!rail) {
        Warn("placeActivate has no RailController (set isTestPlace for a place without a rail); the zone "
             "shows no price and cannot be bought");
        return false;
    }
    // This also hits a place bought in an earlier run; the CheckIfAlreadyBuy that follows in
    // OnFirstFrame starts the routine that enables the rail again.
    rail->SetEnabled(false);
    return true;
}

// Called only from Complete, and only when both canvases were found, so loading a bought place
// does not raise buyedPlace.
void BuyPlaceTrigger::CompletionExtras() {
    if (VoidEvent* e = buyedPlace.get()) e->Raise();
}

void BuyPlaceTrigger::OpenNextObjectToBuy() {
    RevealBuyZone(nextObjectToBuy.Get());
}

engine::Routine BuyPlaceTrigger::PlaceActivateWithScale() {
    tut_event.Invoke();
    HideCanvases();
    // Opened before the wait, so the next zone does not depend on the rest of the reveal.
    OpenNextObjectToBuy();
    if (SceneObject* car = carObjectTest.Get()) car->SetActive(true);
    if (SceneObject* place = placeActivate.Get()) ScaleInRevealed(*place);
    co_await engine::Wait(kRevealWait);
    Pulse(kRevealPulseMs);
    // The rail is looked up afresh after the wait instead of keeping a pointer across it.
    if (!isTestPlace)
        if (RailController* rail = Rail()) rail->SetEnabled(true);
    co_await engine::NextFrame{};
    Owner().SetActive(false);
}
