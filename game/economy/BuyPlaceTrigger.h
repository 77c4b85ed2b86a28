#pragma once

#include "engine/data/CallList.h"
#include "game/core/VoidEvent.h"
#include "game/economy/BuyZone.h"
#include "game/economy/IBuyPlace.h"

#include <memory>

class RailController;

// The buy zone of a place of the factory: a rail (whose RailController stays disabled until the
// place is bought) or, as a test place, the test-drive place with no rail.
class BuyPlaceTrigger : public BuyZone, public IBuyPlace {
public:
    using VoidEvent = EventScripts::GameAssets::GameEvents::VoidEvent;

    engine::Ref<engine::SceneObject> placeActivate;
    engine::Ref<engine::SceneObject> nextObjectToBuy;
    engine::CallList tut_event;
    bool isTestPlace = false;
    engine::Ref<engine::SceneObject> carObjectTest;
    std::shared_ptr<VoidEvent> buyedPlace;

    static void Describe(engine::Fields<BuyPlaceTrigger>& f);

    int MoneyForBuyValue() override { return MoneyForBuy; }
    // Reveals the next zone of the chain: its trigger and its children 0 and 1.
    void OpenNextObjectToBuy();
    engine::Routine PlaceActivateWithScale() override;

protected:
    bool PrepareFirstFrame() override;
    void CompletionExtras() override;

private:
    // The rail of the guarded place, when it has one.
    RailController* Rail() const;
};
