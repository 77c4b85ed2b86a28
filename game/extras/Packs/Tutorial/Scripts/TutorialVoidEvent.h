#pragma once

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/CallList.h"
#include "engine/data/Fields.h"
#include "game/core/VoidEvent.h"
#include "game/extras/Packs/Tutorial/Scripts/ITutorialStep.h"
#include "game/extras/Packs/Tutorial/Scripts/TutorialStep.h"

#include <memory>

namespace engine {
class VirtualCamera;
}
class IBuyPlace;

namespace Packs::Tutorial::Scripts {

class TutorialController;

// A step that leads the player to its destination and passes when its followed game event is
// raised, at once (auto-pass), or, for a waiting step, once the money is above a threshold while
// an object is active.
class TutorialVoidEvent : public TutorialStep, public ITutorialStep {
public:
    using VoidEvent = EventScripts::GameAssets::GameEvents::VoidEvent;

    bool condition = false;
    int id = 0;
    std::shared_ptr<VoidEvent> followEvent;
    bool isWait = false;
    bool isBuyPlace = false;
    bool isAutoPass = false;
    engine::Ref<engine::SceneObject> WaitSituationObject;
    int moneyNeedForContinou = 0;
    bool isCameraPlace = false;
    engine::Ref<engine::VirtualCamera> camToShow;
    engine::Ref<TutorialController> _tutorialController;
    // The buy zone at the destination (a component implementing IBuyPlace), for buy-place steps.
    engine::Ref<engine::Component> _buyPlace;
    engine::CallList _stepStartActions;

    static void Describe(engine::Fields<TutorialVoidEvent>& f);

    int Id() const override { return id; }
    void Init(int currentStepId) override;
    void NotCurrentStep() override {}
    void CurrentStepStart() override;
    bool Execute() override;
    void ConditionTrue() override {}
    void ConditionFalse() override;
    bool Condition() override { return condition; }
    void ExitStep() override {}
    engine::SceneObject* Destination() override { return destinationObj.Get(); }
    void SetId(int setID) override { id = setID; }

    void EventActivated() { condition = true; }

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDeactivate() override;

private:
    IBuyPlace* BuyPlace() const;
};

} // namespace Packs::Tutorial::Scripts
