#pragma once

#include "engine/data/CallList.h"
#include "game/economy/BuyZone.h"
#include "game/economy/IBuyPlace.h"

// The buy zone of a machine: the machine appears when bought, and the next zone of the chain
// (which a machine zone must name) is revealed.
class BuyMachines : public BuyZone, public IBuyPlace {
public:
    engine::Ref<engine::SceneObject> placeActivate;
    engine::Ref<engine::SceneObject> nextObjectToBuy;
    engine::CallList tut_event;

    static void Describe(engine::Fields<BuyMachines>& f);

    int MoneyForBuyValue() override { return MoneyForBuy; }
    // False, with nothing revealed, when the zone names no next zone.
    bool OpenNextObjectToBuy();
    engine::Routine PlaceActivateWithScale() override;
};
