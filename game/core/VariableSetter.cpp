/*
 * Copies event payloads into variables: each pair with an event gets a listener that writes the
 * raised value to the pair's variable. One template, Listen, serves the five value types, and
 * OnLoaded calls it once for each list. Every listener added leaves a removal function in
 * _removals, which OnUnloaded runs, so loading and unloading balance each other.
 */
#include "game/core/VariableSetter.h"

#include <cstdint>

#include "engine/core/ComponentType.h"

using EventScripts::GameAssets::GameEvents::IntEvent;

void IntVariableSetter::Describe(engine::Fields<IntVariableSetter>& f) {
    f.Field("intVariable", &IntVariableSetter::intVariable);
    f.Field("intEvent", &IntVariableSetter::intEvent);
}
void FloatVariableSetter::Describe(engine::Fields<FloatVariableSetter>& f) {
    f.Field("floatVariable", &FloatVariableSetter::floatVariable);
    f.Field("floatEvent", &FloatVariableSetter::floatEvent);
}
void BoolVariableSetter::Describe(engine::Fields<BoolVariableSetter>& f) {
    f.Field("boolVariable", &BoolVariableSetter::boolVariable);
    f.Field("boolEvent", &BoolVariableSetter::boolEvent);
}
void Vector2VariableSetter::Describe(engine::Fields<Vector2VariableSetter>& f) {
    f.Field("vector2Variable", &Vector2VariableSetter::vector2Variable);
    f.Field("vector2Event", &Vector2VariableSetter::vector2Event);
}
void Vector3VariableSetter::Describe(engine::Fields<Vector3VariableSetter>& f) {
    f.Field("vector3Variable", &Vector3VariableSetter::vector3Variable);
    f.Field("vector3Event", &Vector3VariableSetter::vector3Event);
}

void VariableSetter::Describe(engine::Fields<VariableSetter>& f) {
    f.Inherit<GameAsset>();
    f.Field("intVariableSetters", &VariableSetter::intVariableSetters);
    f.Field("floatVariableSetters", &VariableSetter::floatVariableSetters);
    f.Field("boolVariableSetters", &VariableSetter::boolVariableSetters);
    f.Field("vector2VariableSetters", &VariableSetter::vector2VariableSetters);
    f.Field("vector3VariableSetters", &VariableSetter::vector3VariableSetters);
}

namespace {

// Adds one listener per pair whose event is set. The listener looks its pair up again at each
// raise (through the setter, by index), so a variable assigned later is honoured and a pair that
// has gone answers nothing. `write` puts the payload into the pair's variable, if it has one.
template <class Pair, class Event, class Payload, class Write>
void Listen(VariableSetter& setter, std::vector<Pair> VariableSetter::*pairs,
            std::shared_ptr<Event> Pair::*eventOf, Write write,
            std::vector<std::function<void()>>& removals) {
    const std::vector<Pair>& list = setter.*pairs;
    // The index is both the way back to the pair and part of the callback's identity, so two pairs
    // sharing one event still get separate callbacks.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::shared_ptr<Event>& event = list[i].*eventOf;
        if (!event) continue;
        VariableSetter* self = &setter;
        // Lambdas cannot be compared, so the setter and index are passed along with the function.
        // The captured setter is a plain pointer, which is why OnUnloaded has to run before the
        // setter is destroyed.
        Callback<Payload> callback(self, static_cast<std::uintptr_t>(i),
                                   [self, pairs, i, write](Payload value) {
                                       const std::vector<Pair>& now = self->*pairs;
                                       // If three pairs shrink to two, the listener with index 2
                                       // finds no pair and writes nothing. The event itself was
                                       // taken at load, so a different event assigned later is not
                                       // heard until OnLoaded runs again.
                                       if (i < now.size()) write(now[i], value);
                                   });
        event->AddListener(callback);
        // The weak pointer keeps this list from holding the event alive, and an event that has
        // already gone is skipped. The callback is stored by value so that removal uses a copy of
        // the one that was added.
        removals.push_back([weak = std::weak_ptr<Event>(event), callback] {
            if (auto e = weak.lock()) e->RemoveListener(callback);
        });
    }
}

}  // namespace

void VariableSetter::OnLoaded() {
    // Dropping earlier listeners first keeps a second load from adding them twice, which would
    // write each payload twice.
    OnUnloaded();
    // The payload type appears in no parameter of Listen and cannot be deduced, so the types are
    // spelled out. A new value type needs its own pair, list and call here.
    Listen<IntVariableSetter, IntEvent, int>(
        *this, &VariableSetter::intVariableSetters, &IntVariableSetter::intEvent,
        [](const IntVariableSetter& p, int v) {
            if (p.intVariable) p.intVariable->SetValue(v);
        },
        _removals);
    Listen<FloatVariableSetter, FloatEvent, float>(
        *this, &VariableSetter::floatVariableSetters, &FloatVariableSetter::floatEvent,
        [](const FloatVariableSetter& p, float v) {
            if (p.floatVariable) p.floatVariable->SetValue(v);
        },
        _removals);
    Listen<BoolVariableSetter, BoolEvent, bool>(
        *this, &VariableSetter::boolVariableSetters, &BoolVariableSetter::boolEvent,
        [](const BoolVariableSetter& p, bool v) {
            if (p.boolVariable) p.boolVariable->SetValue(v);
        },
        _removals);
    Listen<Vector2VariableSetter, Vector2Event, glm::vec2>(
        *this, &VariableSetter::vector2VariableSetters, &Vector2VariableSetter::vector2Event,
        [](const Vector2VariableSetter& p, glm::vec2 v) {
            if (p.vector2Variable) p.vector2Variable->SetValue(v);
        },
        _removals);
    Listen<Vector3VariableSetter, Vector3Event, glm::vec3>(
        *this, &VariableSetter::vector3VariableSetters, &Vector3VariableSetter::vector3Event,
        [](const Vector3VariableSetter& p, glm::vec3 v) {
            if (p.vector3Variable) p.vector3Variable->SetValue(glm::vec2(v));
        },
        _removals);
}

void VariableSetter::OnUnloaded() {
    // The list is emptied before the removals run, so a call back into this method finds nothing
    // left and each removal runs once. On an empty list it does nothing, which lets OnLoaded call
    // it the first time.
    const auto removals = std::move(_removals);
    _removals.clear();
    for (const auto& remove : removals) remove();
}
