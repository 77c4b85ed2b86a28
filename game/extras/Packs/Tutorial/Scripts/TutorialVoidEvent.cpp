/*
 * Runs one tutorial step whose whole outcome is a single flag, condition. The controller numbers
 * the steps through SetId and later calls Init on them; the step whose id matches starts, setting
 * up the guide line, the camera and the buy zone. From then on the controller polls Execute, and
 * moves on once it returns true. The flag can be raised by auto-pass, by the followed event or by
 * the money check in ConditionFalse, and no method here lowers it again.
 */
#include "game/extras/Packs/Tutorial/Scripts/TutorialVoidEvent.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/VirtualCamera.h"
#include "game/core/UIManager.h"
#include "game/economy/IBuyPlace.h"
#include "game/extras/LinePositions.h"
#include "game/extras/Packs/Tutorial/Scripts/TutorialController.h"
#include "game/presentation/CameraController.h"

namespace Packs::Tutorial::Scripts {

void TutorialVoidEvent::Describe(engine::Fields<TutorialVoidEvent>& f) {
    // Brings in destinationObj, which the base class describes.
    f.Inherit<TutorialStep>();
    f.Field("followEvent", &TutorialVoidEvent::followEvent)
        .Field("isWait", &TutorialVoidEvent::isWait)
        .Field("isBuyPlace", &TutorialVoidEvent::isBuyPlace)
        .Field("isAutoPass", &TutorialVoidEvent::isAutoPass)
        .Field("WaitSituationObject", &TutorialVoidEvent::WaitSituationObject)
        .Field("moneyNeedForContinou", &TutorialVoidEvent::moneyNeedForContinou)
        .Field("isCameraPlace", &TutorialVoidEvent::isCameraPlace)
        .Field("camToShow", &TutorialVoidEvent::camToShow)
        .Field("_stepStartActions", &TutorialVoidEvent::_stepStartActions);
    f.State("condition", &TutorialVoidEvent::condition)
        .State("id", &TutorialVoidEvent::id)
        .State("_tutorialController", &TutorialVoidEvent::_tutorialController)
        .State("_buyPlace", &TutorialVoidEvent::_buyPlace);
}

void TutorialVoidEvent::OnCreate() {
    _tutorialController = Owner().GetComponentInParent<TutorialController>();
}

void TutorialVoidEvent::OnFirstFrame() {
    if (!isBuyPlace) return;
    engine::SceneObject* destination = destinationObj.Get();
    if (!destination) return;
    // The zone is found by testing each component for the IBuyPlace interface; the first match
    // wins. It is stored as a plain component, so BuyPlace() casts it back at each use.
    for (const auto& c : destination->Components())
        if (dynamic_cast<IBuyPlace*>(c.get())) {
            _buyPlace = c.get();
            return;
        }
}

IBuyPlace* TutorialVoidEvent::BuyPlace() const {
    return dynamic_cast<IBuyPlace*>(_buyPlace.Get());
}

void TutorialVoidEvent::OnDeactivate() {
    if (followEvent) followEvent->RemoveListener(Callback<>(this, &TutorialVoidEvent::EventActivated));
}

void TutorialVoidEvent::Init(int currentStepId) {
    if (currentStepId == id) CurrentStepStart();
}

void TutorialVoidEvent::CurrentStepStart() {
    // The start actions and the scene setup below still run for an auto-pass step; it passes at
    // the next Execute.
    if (isAutoPass) condition = true;
    _stepStartActions.Invoke();
    LinePositions* line = LinePositions::instance.Get();
    if (line) line->Owner().SetActive(true);
    if (followEvent) followEvent->AddListener(Callback<>(this, &TutorialVoidEvent::EventActivated));
    if (line) line->pos1 = destinationObj;
    if (isCameraPlace)
        if (CameraController* cameras = CameraController::instance())
            cameras->ShowThisCameraFor3Sec(camToShow);
    if (isBuyPlace)
        if (engine::SceneObject* destination = destinationObj.Get()) {
            // The zone waits hidden, its volume off, until the tutorial reaches it.
            if (auto* volume = destination->GetComponent<engine::BoxCollider>()) volume->SetEnabled(true);
            for (int i = 0; i < 2; ++i)
                if (engine::SceneObject* child = destination->GetChild(i)) child->SetActive(true);
        }
    // Undoes the activation above: a waiting step has its target set on the line but keeps the
    // line hidden.
    if (isWait && line) line->Owner().SetActive(false);
}

bool TutorialVoidEvent::Execute() {
    if (condition) return true;
    ConditionFalse();
    return false;
}

// Execute calls this on each frame the step is still unsatisfied. A condition raised here is
// therefore reported by the following Execute, not the current one.
void TutorialVoidEvent::ConditionFalse() {
    Managers::UIManager* game = Managers::UIManager::Instance();
    if (!game) return;
    const int money = game->score;
    if (isBuyPlace) {
        TutorialController* owner = _tutorialController.Get();
        engine::SceneObject* arrow = owner ? owner->tutorialLineRenderer.Get() : nullptr;
        // The comparison is strict: with a value of 100, the arrow stays hidden at 100 money and
        // shows at 101.
        if (IBuyPlace* place = BuyPlace(); arrow && place)
            arrow->SetActive(money > place->MoneyForBuyValue());
    }
    engine::SceneObject* waitFor = WaitSituationObject.Get();
    // Also strict: with a threshold of 50, 51 money passes, and only while the awaited object and
    // its parents are active.
    if (isWait && waitFor && money > moneyNeedForContinou && waitFor->ActiveInHierarchy()) condition = true;
}

} // namespace Packs::Tutorial::Scripts
