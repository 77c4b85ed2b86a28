#pragma once

#include "engine/data/CallList.h"
#include "game/economy/BuyZone.h"

// The buy zone of the pallet on the player's back: when bought the carriage on display goes, the
// player's pallet appears and the carry stack re-seats its items on the pallet slots (pallet mode
// follows the saved key, usually "PaletSistemi"). On later runs the stack enters pallet mode from
// the key itself, and the zone only hides itself and its display.
class BuyExtraCarriage : public BuyZone {
public:
    engine::Ref<engine::SceneObject> placeActivate;
    engine::CallList tut_event;

    static void Describe(engine::Fields<BuyExtraCarriage>& f);

    engine::Routine PlaceActivateWithScale() override;

protected:
    void ShowBought() override;
};
