#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/CallList.h"
#include "engine/data/Fields.h"
#include "engine/routine/Routine.h"

#include <string>
#include <vector>

namespace Packs::Tutorial::Scripts {

class ITutorialStep;
class TutorialStep;

// The step tutorial: one step at a time (the children of its first child, in order), each
// passing on a game event or a money-and-object condition, remembered across runs.
class TutorialController : public engine::Component {
public:
    static TutorialController* Instance() { return instance_.Get(); }

    static constexpr const char* CompleteKey = "TutorialIsCompleted";
    static constexpr const char* TutorialCurrentStepKey = "TutorialStep";
    // The steps start this long after the sequencer's first frame.
    static constexpr float kStartDelay = 0.35f;

    // Indexed by step id (child index); an entry is empty where a child carries no step.
    std::vector<engine::Ref<TutorialStep>> steps;
    bool isComplated = false;
    int currentStep = 0;
    engine::Ref<engine::SceneObject> tutorialLineRenderer;
    engine::CallList tutorialFinished;

    static void Describe(engine::Fields<TutorialController>& f);

    // Passes to the next step when the current one is satisfied.
    void Execute();
    void NextStep();
    void TutorialCompleted();
    // Steps started: the delay after the first frame has run.
    bool HasStarted() const { return started_; }

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    engine::Routine StartSteps();
    ITutorialStep* StepAt(int index) const;

    static inline engine::Ref<TutorialController> instance_;
    bool started_ = false;
};

} // namespace Packs::Tutorial::Scripts
