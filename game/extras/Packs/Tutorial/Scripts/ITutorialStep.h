#pragma once

namespace engine {
class SceneObject;
}

namespace Packs::Tutorial::Scripts {

// One step of the step tutorial, as the sequencer drives it.
class ITutorialStep {
public:
    virtual ~ITutorialStep() = default;

    virtual int Id() const = 0;
    // Starts the step when currentStepId is its own id.
    virtual void Init(int currentStepId) = 0;
    virtual void NotCurrentStep() = 0;
    virtual void CurrentStepStart() = 0;
    // True once the step is satisfied; otherwise checks its conditions for the next frame.
    virtual bool Execute() = 0;
    virtual void ConditionTrue() = 0;
    virtual void ConditionFalse() = 0;
    virtual bool Condition() = 0;
    virtual void ExitStep() = 0;
    virtual engine::SceneObject* Destination() = 0;
    virtual void SetId(int setID) = 0;
};

} // namespace Packs::Tutorial::Scripts
