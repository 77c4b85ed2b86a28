#include "engine/anim/Animator.h"

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/StateBehaviourRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// An animator is not re-bound while one of its own callbacks runs: the behaviour that is
// running belongs to the instances a re-bind would free.
struct CallbackScope {
    explicit CallbackScope(int& depth) : depth_(depth) { ++depth_; }
    ~CallbackScope() { --depth_; }
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

private:
    int& depth_;
};

// Whether a point p of normalized time lies in the span passed by one advance: (from, to], or
// [from, to] for the first advance in a state, so that an event at time 0 fires on the way out
// of the start.
bool Passed(double p, double from, double to, bool fromIncluded) {
    return (p > from || (fromIncluded && p == from)) && p <= to;
}

// A clip played very fast by a short frame would otherwise run its events without bound.
constexpr double kMaxLoopsPerAdvance = 1000.0;

const CallArg kNoArgument{};

} // namespace

void Animator::Describe(Fields<Animator>& f) {
    f.Field("controller", &Animator::controller);
    f.Field("speed", &Animator::speed);
    // For scene-set call lists, which pass at most one argument.
    f.Method("SetTrigger", &Animator::SetTriggerCall).Method("ResetTrigger", &Animator::ResetTriggerCall);
}

Animator::~Animator() = default;

void Animator::OnCreate() {
    Bind();
    GetWorld().Animation().Add(*this);
}

void Animator::OnDestroy() {
    GetWorld().Animation().Remove(*this);
    // Whatever the current state took on enter (a queue spot, a seat, a place at a machine) is
    // given back by its exit hook: an object destroyed mid-state leaves its state too. Not when the
    // world itself goes, as there is nothing left to give back to. Deactivation leaves the state
    // in place (the animator resumes it on activation), so what it holds stays rightly held.
    if (GetWorld().IsTearingDown() || !bound_ || current_ < 0 || callbackDepth_ > 0) return;
    CallbackScope scope(callbackDepth_);
    const AnimatorState& s = bound_->states[static_cast<std::size_t>(current_)];
    const std::size_t first = static_cast<std::size_t>(s.firstBehaviour);
    for (std::size_t i = first; i < first + s.behaviours.size(); ++i)
        behaviours_[i]->OnStateExit(*this);
    current_ = -1;
}

// ---------------------------------------------------------------- parameters

int Animator::ParameterOf(const AnimatorController& graph, std::string_view name, AnimatorParameterType a,
                          AnimatorParameterType b, const char* wanted) const {
    const int p = graph.FindParameter(name);
    if (p >= 0) {
        const AnimatorParameterType type = graph.parameters[static_cast<std::size_t>(p)].type;
        if (type == a || type == b) return p;
    }
    for (const auto& w : warned_)
        if (w == name) return -1;
    warned_.emplace_back(name);
    GetWorld().log.Warning("animator of " + Owner().Path() + ": " +
                           (graph.path.empty() ? "its graph" : graph.path) + " has no " + wanted +
                           " parameter \"" + std::string(name) + "\"");
    return -1;
}

Animator::Value* Animator::Write(std::string_view name, AnimatorParameterType a, AnimatorParameterType b,
                                 const char* wanted) {
    if (!Bind()) return nullptr;
    const int p = ParameterOf(*bound_, name, a, b, wanted);
    return p < 0 ? nullptr : &values_[static_cast<std::size_t>(p)];
}

Animator::Value Animator::Read(std::string_view name, AnimatorParameterType a, AnimatorParameterType b,
                               const char* wanted) const {
    if (bound_ && bound_.get() == controller.get()) {
        const int p = ParameterOf(*bound_, name, a, b, wanted);
        return p < 0 ? Value{} : values_[static_cast<std::size_t>(p)];
    }
    // Not bound to this graph yet (a component created before this one reads it on create):
    // the values binding will give, which are the defaults.
    if (!controller) return Value{};
    const int p = ParameterOf(*controller, name, a, b, wanted);
    if (p < 0) return Value{};
    const AnimatorParameter& param = controller->parameters[static_cast<std::size_t>(p)];
    return Value{param.defaultFloat, param.type == AnimatorParameterType::Trigger ? 0 : param.defaultInt};
}

void Animator::SetBool(std::string_view name, bool value) {
    if (Value* v = Write(name, AnimatorParameterType::Bool, AnimatorParameterType::Bool, "bool"))
        v->i = value ? 1 : 0;
}

void Animator::SetTrigger(std::string_view name) {
    if (Value* v = Write(name, AnimatorParameterType::Trigger, AnimatorParameterType::Trigger, "trigger"))
        v->i = 1;
}

void Animator::ResetTrigger(std::string_view name) {
    if (Value* v = Write(name, AnimatorParameterType::Trigger, AnimatorParameterType::Trigger, "trigger"))
        v->i = 0;
}

void Animator::SetFloat(std::string_view name, float value) {
    if (Value* v = Write(name, AnimatorParameterType::Float, AnimatorParameterType::Float, "float"))
        v->f = value;
}

void Animator::SetInteger(std::string_view name, int value) {
    if (Value* v = Write(name, AnimatorParameterType::Int, AnimatorParameterType::Int, "int")) v->i = value;
}

void Animator::SetTriggerCall(const std::string& name) {
    SetTrigger(name);
}

void Animator::ResetTriggerCall(const std::string& name) {
    ResetTrigger(name);
}

bool Animator::GetBool(std::string_view name) const {
    return Read(name, AnimatorParameterType::Bool, AnimatorParameterType::Trigger, "bool or trigger").i != 0;
}

float Animator::GetFloat(std::string_view name) const {
    return Read(name, AnimatorParameterType::Float, AnimatorParameterType::Float, "float").f;
}

int Animator::GetInteger(std::string_view name) const {
    return Read(name, AnimatorParameterType::Int, AnimatorParameterType::Int, "int").i;
}

bool Animator::HasParameter(std::string_view name) const {
    return controller && controller->FindParameter(name) >= 0;
}

const std::string& Animator::CurrentStateName() const {
    static const std::string kNone;
    if (!bound_ || current_ < 0) return kNone;
    return bound_->states[static_cast<std::size_t>(current_)].name;
}

// ---------------------------------------------------------------- evaluation

bool Animator::Bind() {
    if (controller.get() == bound_.get() || callbackDepth_ > 0) return bound_ != nullptr;
    behaviours_.clear();
    bound_ = controller;
    values_.clear();
    current_ = -1;
    time_ = lastFrom_ = 0.0;
    lastFromIncluded_ = false;
    atStateStart_ = true;
    if (!bound_) return false;
    values_.resize(bound_->parameters.size());
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const AnimatorParameter& p = bound_->parameters[i];
        values_[i] = Value{p.defaultFloat, p.type == AnimatorParameterType::Trigger ? 0 : p.defaultInt};
    }
    behaviours_.reserve(static_cast<std::size_t>(bound_->behaviourCount));
    for (const auto& s : bound_->states)
        for (const StateBehaviourType* type : s.behaviours)
            behaviours_.push_back(type && type->create ? type->create() : std::make_unique<StateBehaviour>());
    return true;
}

void Animator::Evaluate(float frameTime) {
    if (!Bind()) return;
    CallbackScope scope(callbackDepth_);
    if (current_ < 0) {
        EnterState(bound_->entryState);
    } else if (const AnimatorTransition* t = FindTransition()) {
        TakeTransition(*t);
    }
    if (!IsActiveAndEnabled()) return;
    const AnimatorState& state = bound_->states[static_cast<std::size_t>(current_)];
    const std::size_t first = static_cast<std::size_t>(state.firstBehaviour);
    for (std::size_t i = first; i < first + state.behaviours.size(); ++i)
        behaviours_[i]->OnStateUpdate(*this);
    if (!IsActiveAndEnabled()) return;
    Advance(state, frameTime);
}

const AnimatorTransition* Animator::FindTransition() {
    const AnimatorController& g = *bound_;
    for (int i : g.anyStateTransitions) {
        const AnimatorTransition& t = g.transitions[static_cast<std::size_t>(i)];
        if (t.to == current_ && !t.canTransitionToSelf) {
            // Already where it leads: the request is met, so its triggers are used up here rather
            // than left to fire the transition later, after the state has been left.
            if (Holds(t)) ConsumeTriggers(t);
            continue;
        }
        if (Holds(t)) return &t;
    }
    for (int i : g.states[static_cast<std::size_t>(current_)].transitions) {
        const AnimatorTransition& t = g.transitions[static_cast<std::size_t>(i)];
        if (Holds(t)) return &t;
    }
    return nullptr;
}

bool Animator::Holds(const AnimatorTransition& t) const {
    if (t.hasExitTime && !ExitTimeReached(t)) return false;
    for (const AnimatorCondition& c : t.conditions) {
        const Value& v = values_[static_cast<std::size_t>(c.parameter)];
        const bool isFloat =
            bound_->parameters[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Float;
        bool ok = false;
        switch (c.test) {
        case AnimatorConditionTest::True:
        case AnimatorConditionTest::Set: ok = v.i != 0; break;
        case AnimatorConditionTest::False: ok = v.i == 0; break;
        case AnimatorConditionTest::Greater: ok = isFloat ? v.f > c.floatValue : v.i > c.intValue; break;
        case AnimatorConditionTest::Less: ok = isFloat ? v.f < c.floatValue : v.i < c.intValue; break;
        case AnimatorConditionTest::Equals: ok = isFloat ? v.f == c.floatValue : v.i == c.intValue; break;
        case AnimatorConditionTest::NotEquals: ok = isFloat ? v.f != c.floatValue : v.i != c.intValue; break;
        }
        if (!ok) return false;
    }
    return true;
}

bool Animator::ExitTimeReached(const AnimatorTransition& t) const {
    const AnimatorState& s = bound_->states[static_cast<std::size_t>(current_)];
    const double exit = static_cast<double>(t.exitTime);
    if (!s.loop || exit >= 1.0) return time_ >= exit;
    // A looping state offers an exit time below 1 at that point of every loop: the transition
    // is taken only in the evaluation right after the clip passed it.
    if (time_ - lastFrom_ >= 1.0) return true;
    for (double k = std::floor(lastFrom_); k <= std::floor(time_); k += 1.0)
        if (Passed(k + exit, lastFrom_, time_, lastFromIncluded_)) return true;
    return false;
}

void Animator::ConsumeTriggers(const AnimatorTransition& t) {
    for (const AnimatorCondition& c : t.conditions)
        if (bound_->parameters[static_cast<std::size_t>(c.parameter)].type == AnimatorParameterType::Trigger)
            values_[static_cast<std::size_t>(c.parameter)].i = 0;
}

void Animator::TakeTransition(const AnimatorTransition& t) {
    // Triggers are consumed before any behaviour runs, so an exit hook may set one again.
    ConsumeTriggers(t);
    const AnimatorState& old = bound_->states[static_cast<std::size_t>(current_)];
    const std::size_t first = static_cast<std::size_t>(old.firstBehaviour);
    for (std::size_t i = first; i < first + old.behaviours.size(); ++i)
        behaviours_[i]->OnStateExit(*this);
    EnterState(t.to);
}

void Animator::EnterState(int state) {
    current_ = state;
    time_ = lastFrom_ = 0.0;
    lastFromIncluded_ = false;
    atStateStart_ = true;
    const AnimatorState& s = bound_->states[static_cast<std::size_t>(state)];
    const std::size_t first = static_cast<std::size_t>(s.firstBehaviour);
    for (std::size_t i = first; i < first + s.behaviours.size(); ++i)
        behaviours_[i]->OnStateEnter(*this);
}

void Animator::Advance(const AnimatorState& state, float frameTime) {
    double rate =
        static_cast<double>(frameTime) * static_cast<double>(speed) * static_cast<double>(state.speed);
    if (state.speedParameter >= 0)
        rate *= static_cast<double>(values_[static_cast<std::size_t>(state.speedParameter)].f);
    const double delta = rate / static_cast<double>(state.length);
    lastFrom_ = time_;
    lastFromIncluded_ = false;
    if (!(delta > 0.0)) return; // a zero, negative or undefined speed holds the clip
    lastFromIncluded_ = atStateStart_;
    atStateStart_ = false;
    time_ += delta;
    if (!state.events.empty()) FireEvents(state, lastFrom_, time_, lastFromIncluded_);
}

void Animator::FireEvents(const AnimatorState& state, double from, double to, bool fromIncluded) {
    if (!state.loop) {
        for (const AnimationEvent& e : state.events) {
            if (Passed(static_cast<double>(e.time), from, to, fromIncluded)) SendEvent(e.method);
            if (!IsActiveAndEnabled()) return;
        }
        return;
    }
    const double lastLoop = std::floor(to);
    const double firstLoop = std::max(std::floor(from), lastLoop - kMaxLoopsPerAdvance);
    for (double k = firstLoop; k <= lastLoop; k += 1.0) {
        for (const AnimationEvent& e : state.events) {
            if (Passed(k + static_cast<double>(e.time), from, to, fromIncluded)) SendEvent(e.method);
            if (!IsActiveAndEnabled()) return;
        }
    }
}

void Animator::SendEvent(const std::string& method) {
    // By index and re-reading the list: a receiver may add components to this object (they are
    // not called for this event).
    SceneObject& o = Owner();
    const std::size_t n = o.Components().size();
    for (std::size_t i = 0; i < n && i < o.Components().size(); ++i) {
        Component& c = *o.Components()[i];
        if (!c.IsActiveAndEnabled()) continue;
        const MethodInfo* m = c.Type().FindMethod(method);
        if (m && m->argKind == CallArg::Kind::None) m->invoke(c, kNoArgument);
    }
}

} // namespace engine
