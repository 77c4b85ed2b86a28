#pragma once

#include "engine/core/ComponentType.h"
#include "engine/data/Asset.h"
#include "engine/data/LoadError.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct StateBehaviourType;

enum class AnimatorParameterType { Bool, Trigger, Float, Int };

const char* AnimatorParameterTypeName(AnimatorParameterType type);

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultFloat = 0.0f; // Float
    int defaultInt = 0;        // Int; Bool as 0 or 1 (a trigger starts unset)
};

enum class AnimatorConditionTest { True, False, Set, Greater, Less, Equals, NotEquals };

struct AnimatorCondition {
    int parameter = 0; // index into AnimatorController::parameters
    AnimatorConditionTest test = AnimatorConditionTest::True;
    float floatValue = 0.0f; // compared with a Float parameter
    int intValue = 0;        // compared with an Int parameter
};

// Calls the method `method` (registered with Fields::Method, no argument) on the components of
// the animator's object when the state's normalized time passes `time` (0..1).
struct AnimationEvent {
    float time = 0.0f;
    std::string method;
};

struct AnimatorState {
    std::string name;
    float length = 1.0f; // seconds of the clip at speed 1
    bool loop = true;
    float speed = 1.0f;
    int speedParameter = -1;            // a Float parameter that multiplies the speed, or -1
    std::vector<AnimationEvent> events; // by time; equal times in file order
    std::vector<const StateBehaviourType*> behaviours;
    // Where this state's behaviour instances start in each animator's flat list.
    int firstBehaviour = 0;
    // The transitions that leave this state, in priority order (indices into `transitions`).
    std::vector<int> transitions;
};

struct AnimatorTransition {
    static constexpr int kAnyState = -1;

    int from = kAnyState;
    int to = 0;
    std::vector<AnimatorCondition> conditions; // all must hold
    bool hasExitTime = false;
    float exitTime = 0.0f; // normalized time of the state being left
    // Only for transitions from any state: whether one may re-enter the state that is current.
    bool canTransitionToSelf = false;
};

// An animation controller graph: parameters, states with their clips, events and behaviours,
// transitions and the entry state. It is shared data: many animators run one graph, each with
// its own parameter values, current state and behaviour instances.
//
// Graphs come from JSON files ({"type": "AnimatorController", ...}); the reader validates the
// whole document and fills every index above, so code that runs a graph never checks names.
class AnimatorController : public Asset {
public:
    static constexpr std::string_view kAnyStateName = "any state";

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;
    std::vector<int> anyStateTransitions; // evaluated before those of the current state
    int entryState = 0;
    int behaviourCount = 0; // over all states

    // -1 when there is none.
    int FindParameter(std::string_view name) const;
    int FindState(std::string_view name) const;

    // The reader that the asset cache uses for "type": "AnimatorController" documents.
    static AssetType::JsonReader JsonReader();
    // Reads a graph from JSON text (tests, tools); null, with the problems added to `errors`
    // under `file`, when the text is not a valid graph.
    static std::shared_ptr<AnimatorController> FromJsonText(const std::string& text, const std::string& file,
                                                            std::vector<LoadError>& errors);
};

} // namespace engine
