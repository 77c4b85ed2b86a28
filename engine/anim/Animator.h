#pragma once

#include "engine/anim/AnimatorController.h"
#include "engine/anim/StateBehaviour.h"
#include "engine/core/Component.h"
#include "engine/data/Fields.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Runs one animator controller graph for its object: parameter values, the current state and
// its clip time, and this animator's own instances of the graph's state behaviours. The world's
// AnimationSystem evaluates every active, enabled animator once per frame (step 7).
class Animator : public Component {
public:
    std::shared_ptr<AnimatorController> controller;
    float speed = 1.0f; // multiplies every state's clip speed

    static void Describe(Fields<Animator>& f);

    ~Animator() override;

    // Parameters by name. A name the graph does not have, or a parameter of another kind, is
    // ignored (one warning per name); reads of it answer false or 0. Values set here are seen
    // by the next evaluation of the transitions.
    void SetBool(std::string_view name, bool value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int value);
    // GetBool also reads a trigger: true while it is set and not yet consumed.
    bool GetBool(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    bool HasParameter(std::string_view name) const;

    // Empty before the first evaluation (the entry state is entered there).
    const std::string& CurrentStateName() const;
    bool IsInState(std::string_view name) const { return CurrentStateName() == name; }
    // Clip time over clip length since the state was entered; the integer part counts the loops
    // (a clip that does not loop keeps counting past 1 too, but plays no further events).
    float NormalizedTime() const { return static_cast<float>(time_); }

    // The first behaviour of type T among this animator's instances, in state order.
    template <class T> T* GetBehaviour() const {
        for (auto& b : behaviours_)
            if (auto* t = dynamic_cast<T*>(b.get())) return t;
        return nullptr;
    }

protected:
    void OnCreate() override;
    void OnDestroy() override;

private:
    friend class AnimationSystem;

    void SetTriggerCall(const std::string& name);
    void ResetTriggerCall(const std::string& name);

    struct Value {
        float f = 0.0f;
        int i = 0; // int, and bool / trigger as 0 or 1
    };

    // Brings the runtime data in line with `controller`: a different graph restarts the animator
    // (defaults, new behaviour instances, the entry state at the next evaluation).
    bool Bind();
    void Evaluate(float frameTime);
    // Also uses up the triggers of an any-state transition into the current state that holds.
    const AnimatorTransition* FindTransition();
    void ConsumeTriggers(const AnimatorTransition& t);
    bool Holds(const AnimatorTransition& t) const;
    bool ExitTimeReached(const AnimatorTransition& t) const;
    void TakeTransition(const AnimatorTransition& t);
    void EnterState(int state);
    void Advance(const AnimatorState& state, float frameTime);
    void FireEvents(const AnimatorState& state, double from, double to, bool fromIncluded);
    void SendEvent(const std::string& method);

    // The index of `name` in `graph` if it is a parameter of kind a or b; -1 (and one warning per
    // name) otherwise.
    int ParameterOf(const AnimatorController& graph, std::string_view name, AnimatorParameterType a,
                    AnimatorParameterType b, const char* wanted) const;
    Value* Write(std::string_view name, AnimatorParameterType a, AnimatorParameterType b, const char* wanted);
    Value Read(std::string_view name, AnimatorParameterType a, AnimatorParameterType b,
               const char* wanted) const;

    std::shared_ptr<const AnimatorController> bound_;
    std::vector<Value> values_;
    std::vector<std::unique_ptr<StateBehaviour>> behaviours_;
    int current_ = -1;
    double time_ = 0.0;     // normalized, since the state was entered
    double lastFrom_ = 0.0; // the normalized time before the last advance
    bool lastFromIncluded_ = false;
    bool atStateStart_ = true; // no time has passed in the state yet
    int callbackDepth_ = 0;
    int systemIndex_ = -1;
    mutable std::vector<std::string> warned_;
};

} // namespace engine
