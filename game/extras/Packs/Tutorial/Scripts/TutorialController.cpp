#include "game/extras/Packs/Tutorial/Scripts/TutorialController.h"

#include "engine/core/World.h"
#include "engine/store/ProgressStore.h"
#include "engine/store/SavedValue.h"
#include "game/extras/Packs/Tutorial/Scripts/ITutorialStep.h"
#include "game/extras/Packs/Tutorial/Scripts/TutorialStep.h"

#include <algorithm>
#include <cctype>
#include <limits>

namespace Packs::Tutorial::Scripts {

namespace {

// The saved flag is written as "True"; any letter case of "true" reads as finished.
bool ParseTruth(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text == "true";
}

} // namespace

void TutorialController::Describe(engine::Fields<TutorialController>& f) {
    f.Field("tutorialLineRenderer", &TutorialController::tutorialLineRenderer)
        .Field("tutorialFinished", &TutorialController::tutorialFinished);
    f.State("isComplated", &TutorialController::isComplated)
        .State("currentStep", &TutorialController::currentStep)
        .State("steps", &TutorialController::steps);
    f.Method("NextStep", &TutorialController::NextStep);
}

void TutorialController::OnCreate() {
    engine::World& world = GetWorld();
    engine::ProgressStore& store = world.Store();
    const std::string saved = store.GetString(CompleteKey, "false");
    if (saved == "True") {
        tutorialFinished.Invoke();
        if (engine::SceneObject* arrow = tutorialLineRenderer.Get()) world.Destroy(*arrow);
        world.Destroy(Owner());
    }
    if (!instance_) instance_ = this;
    isComplated = ParseTruth(saved);
    steps.clear();
    engine::SceneObject* holder = Owner().GetChild(0);
    // A step past the last one means the tutorial is done (see StartSteps), so the number of steps
    // is as far as a save can meaningfully point; without the steps only a negative step is wrong.
    const int mostSteps = holder ? static_cast<int>(holder->Children().size()) : std::numeric_limits<int>::max();
    currentStep = engine::BoundedSavedInt(store, TutorialCurrentStepKey, 0, 0, mostSteps);
    if (!holder) return;
    const auto& children = holder->Children();
    steps.resize(children.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        auto* step = children[i]->GetComponent<TutorialStep>();
        auto* asStep = dynamic_cast<ITutorialStep*>(step);
        if (!asStep) {
            world.log.Warning("Tutorial child " + children[i]->Path() +
                              " carries no step; it is passed over");
            continue;
        }
        asStep->SetId(static_cast<int>(i));
        steps[i] = step;
    }
}

void TutorialController::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
}

void TutorialController::OnFirstFrame() {
    StartRoutine(StartSteps());
}

engine::Routine TutorialController::StartSteps() {
    const engine::Ref<TutorialController> self(this);
    co_await engine::Wait(kStartDelay);
    TutorialController* me = self.Get();
    if (!me || me->isComplated) co_return;
    me->started_ = true;
    // A save from a longer tutorial (or one whose steps were removed since) may point past the
    // last step: the player has done them all, so the tutorial is finished.
    if (me->currentStep >= static_cast<int>(me->steps.size())) {
        me->TutorialCompleted();
        co_return;
    }
    for (std::size_t i = 0; i < me->steps.size(); ++i)
        if (ITutorialStep* step = me->StepAt(static_cast<int>(i))) step->Init(me->currentStep);
}

ITutorialStep* TutorialController::StepAt(int index) const {
    if (index < 0 || index >= static_cast<int>(steps.size())) return nullptr;
    return dynamic_cast<ITutorialStep*>(steps[static_cast<std::size_t>(index)].Get());
}

void TutorialController::OnFrame() {
    if (!isComplated) Execute();
}

void TutorialController::Execute() {
    // Until the steps have started, no step is current: none may pass before it has begun.
    if (isComplated || !started_) return;
    ITutorialStep* step = StepAt(currentStep);
    if (!step || step->Execute()) NextStep();
}

void TutorialController::NextStep() {
    if (isComplated) return;
    ITutorialStep* previous = StepAt(currentStep);
    currentStep += 1;
    GetWorld().Store().SetInt(TutorialCurrentStepKey, currentStep);
    if (currentStep < static_cast<int>(steps.size())) {
        if (previous) previous->ExitStep();
        if (ITutorialStep* next = StepAt(currentStep)) next->Init(currentStep);
        return;
    }
    TutorialCompleted();
}

void TutorialController::TutorialCompleted() {
    isComplated = true;
    GetWorld().Store().SetString(CompleteKey, "True");
    tutorialFinished.Invoke();
    if (engine::SceneObject* arrow = tutorialLineRenderer.Get()) arrow->SetActive(false);
}

} // namespace Packs::Tutorial::Scripts
