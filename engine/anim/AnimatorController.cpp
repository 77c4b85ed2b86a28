/*
 * Turns the JSON of an animator controller into a graph whose parts refer to parameters and states
 * by index. FromJsonText parses the text, checks its type and calls ReadGraph, the same function
 * that JsonReader hands out for asset loading; ReadGraph runs a GraphReader once over the
 * document. Parameters are read first, then states, the entry and the transitions, because the
 * later parts look up names from the earlier ones; the run-time indices are derived last. A fault
 * does not stop the reading: it goes to the caller's error list with its place, and FromJsonText
 * gives no graph if that list grew.
 */
#include "engine/anim/AnimatorController.h"

#include "engine/anim/StateBehaviourRegistry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "engine/data/JsonText.h"

namespace engine {

using nlohmann::json;

// The words are those a graph file uses for the types, so messages built from them match what the
// file says. The "?" is reached only by a value outside the enum.
const char* AnimatorParameterTypeName(AnimatorParameterType type) {
    switch (type) {
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Trigger: return "trigger";
    case AnimatorParameterType::Float: return "float";
    case AnimatorParameterType::Int: return "int";
    }
    return "?";
}

// The first match wins, and -1 means none. ReadParameter depends on the first match to notice a
// repeated name.
int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

namespace {

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// A whole number within int's range.
bool IsIntegral(const json& v) {
    // Unsigned is asked first because the JSON library also counts an unsigned number as an
    // integer, and a value beyond the signed 64-bit range would come out wrong from the signed
    // read below.
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= 2147483647u;
    if (v.is_number_integer()) return v.get<std::int64_t>() >= -2147483648LL && v.get<std::int64_t>() <= 2147483647LL;
    if (!v.is_number_float()) return false;
    const double d = v.get<double>();
    // A number written as a float counts when it has no fraction: 3.0 and 1e3 pass, 2.5 does not.
    // The bound keeps the later cast to int defined.
    return std::floor(d) == d && std::fabs(d) < 2147483648.0;
}

struct TestName {
    const char* name;
    AnimatorConditionTest test;
};
// Names are compared exactly, case included: "notEquals" is known, "notequals" is not. TestsFor
// and the message in ReadCondition spell the names out again, so a new test has to be added there
// and in TestFits too.
constexpr TestName kTests[] = {
    {"true", AnimatorConditionTest::True},
    {"false", AnimatorConditionTest::False},
    {"set", AnimatorConditionTest::Set},
    {"greater", AnimatorConditionTest::Greater},
    {"less", AnimatorConditionTest::Less},
    {"equals", AnimatorConditionTest::Equals},
    {"notEquals", AnimatorConditionTest::NotEquals},
};

// Animator::Holds does not check this pairing again. A "true" test on a float parameter would look
// at the integer half of its value, which SetFloat never writes, so such a condition has to be
// refused while reading.
bool TestFits(AnimatorConditionTest test, AnimatorParameterType type) {
    switch (type) {
    case AnimatorParameterType::Bool:
        return test == AnimatorConditionTest::True || test == AnimatorConditionTest::False;
    case AnimatorParameterType::Trigger: return test == AnimatorConditionTest::Set;
    case AnimatorParameterType::Float:
    case AnimatorParameterType::Int:
        return test == AnimatorConditionTest::Greater || test == AnimatorConditionTest::Less ||
               test == AnimatorConditionTest::Equals || test == AnimatorConditionTest::NotEquals;
    }
    return false;
}

// Completes the messages about a missing or unsuitable test, so it must list the same tests that
// TestFits accepts for the type.
const char* TestsFor(AnimatorParameterType type) {
    switch (type) {
    case AnimatorParameterType::Bool: return "\"true\" or \"false\"";
    case AnimatorParameterType::Trigger: return "\"set\"";
    case AnimatorParameterType::Float:
    case AnimatorParameterType::Int: return "\"greater\", \"less\", \"equals\" or \"notEquals\"";
    }
    return "";
}

// Reads one graph document. Every element of an array is kept, even a broken one, so that the
// indices of the graph stay those of the file while the rest is still checked; the caller drops
// the graph when anything was reported.
class GraphReader {
public:
    GraphReader(AnimatorController& graph, const std::string& file, std::vector<LoadError>& errors)
        : g_(graph), file_(file), errors_(errors) {}

    void Read(const json& doc) {
        if (!doc.is_object()) {
            Error("", "an animator controller is an object, got " + JsonTypeName(doc));
            return;
        }
        // "type" is allowed here without a look at its value; FromJsonText compares it before the
        // reader starts.
        CheckKeys(doc, "", {"type", "parameters", "states", "transitions", "entry"},
                  "an animator controller");
        if (const json* params = OptionalArray(doc, "parameters", ""))
            for (std::size_t i = 0; i < params->size(); ++i)
                ReadParameter((*params)[i], "/parameters/" + Index(i));

        const json* states = OptionalArray(doc, "states", "");
        if (!states) {
            // OptionalArray gives null both for a missing key and for a value that is not an
            // array. The second case has been reported already, so only the missing key is
            // reported here.
            if (!doc.contains("states")) Error("/states", "an animator controller needs its \"states\"");
        } else if (states->empty()) {
            Error("/states", "an animator controller needs at least one state");
        } else {
            // Names first: transitions and the entry may name states that come later in the file.
            g_.states.resize(states->size());
            for (std::size_t i = 0; i < states->size(); ++i)
                ReadStateName((*states)[i], "/states/" + Index(i), g_.states[i]);
            for (std::size_t i = 0; i < states->size(); ++i)
                ReadState((*states)[i], "/states/" + Index(i), g_.states[i]);
        }

        // Without an "entry" the graph keeps the entryState it was created with. The name is
        // looked up only when there are states; otherwise their absence has been reported and any
        // name would look unknown.
        if (auto it = doc.find("entry"); it != doc.end()) {
            if (!it->is_string()) {
                Error("/entry", "expected a state name, got " + JsonTypeName(*it));
            } else if (!g_.states.empty()) {
                const int entry = g_.FindState(it->get<std::string>());
                if (entry < 0)
                    Error("/entry", "unknown state " + Quoted(it->get<std::string>()));
                else
                    g_.entryState = entry;
            }
        }

        // Without states (reported above) every state a transition names would be reported again.
        const json* transitions = OptionalArray(doc, "transitions", "");
        if (transitions && !g_.states.empty()) {
            g_.transitions.resize(transitions->size());
            for (std::size_t i = 0; i < transitions->size(); ++i)
                ReadTransition((*transitions)[i], "/transitions/" + Index(i), g_.transitions[i]);
        }
        // Has to come last, as it counts the behaviours of the states and sorts the transitions by
        // source. It also runs after faults were reported, so it checks the range of each source
        // itself.
        DeriveIndices();
    }

private:
    static std::string Index(std::size_t i) { return std::to_string(i); }

    void Error(const std::string& place, std::string message) {
        errors_.push_back({file_, place, std::move(message)});
    }

    // An unknown key is an error rather than ignored, so a misspelled optional key such as
    // "exittime" cannot silently leave a default in force. The key is escaped because a slash in
    // it would read as a further step of the JSON pointer.
    void CheckKeys(const json& o, const std::string& place, std::initializer_list<const char*> keys,
                   const char* what) {
        for (auto it = o.begin(); it != o.end(); ++it) {
            bool known = false;
            for (const char* k : keys)
                known = known || it.key() == k;
            if (!known) Error(place + "/" + JsonPointerEscape(it.key()), std::string("unknown key of ") + what);
        }
    }

    // Null means that the key is missing or that its wrong type was just reported; callers skip
    // the part either way. The pointer leads into the caller's document and is valid only while
    // that document stays unchanged.
    const json* OptionalArray(const json& o, const char* key, const std::string& place) {
        auto it = o.find(key);
        if (it == o.end()) return nullptr;
        if (!it->is_array()) {
            Error(place + "/" + key, "expected an array, got " + JsonTypeName(*it));
            return nullptr;
        }
        return &*it;
    }

    // A required non-empty string; false (reported) when missing or of another type.
    bool RequiredString(const json& o, const char* key, const std::string& place, const char* what,
                        std::string& out) {
        auto it = o.find(key);
        if (it == o.end()) {
            Error(place + "/" + key, std::string("needs ") + what);
            return false;
        }
        if (!it->is_string()) {
            Error(place + "/" + key, std::string("expected ") + what + ", got " + JsonTypeName(*it));
            return false;
        }
        if (it->get<std::string>().empty()) {
            Error(place + "/" + key, std::string("expected ") + what + ", got an empty string");
            return false;
        }
        // Written only on success, so after a failure the caller's string is what it was before.
        out = it->get<std::string>();
        return true;
    }

    // A missing key leaves the default in out and is no fault. A number that JsonToFloat refuses
    // is reported, not clamped.
    void OptionalNumber(const json& o, const char* key, const std::string& place, float& out) {
        auto it = o.find(key);
        if (it == o.end()) return;
        if (!it->is_number())
            Error(place + "/" + key, "expected a number, got " + JsonTypeName(*it));
        else if (!JsonToFloat(*it, out))
            Error(place + "/" + key, "number out of range");
    }

    // Only true and false are accepted; 0 and 1 are numbers in JSON and are reported.
    void OptionalBool(const json& o, const char* key, const std::string& place, bool& out) {
        auto it = o.find(key);
        if (it == o.end()) return;
        if (!it->is_boolean())
            Error(place + "/" + key, "expected a boolean, got " + JsonTypeName(*it));
        else
            out = it->get<bool>();
    }

    // A parameter whose kind is unknown has been reported; what names it is not checked again.
    bool Untyped(const std::string& name) const {
        return std::find(untyped_.begin(), untyped_.end(), name) != untyped_.end();
    }

    // The parameter is appended before anything is checked, so even a broken one takes up its
    // index and those after it keep their positions from the file.
    void ReadParameter(const json& p, const std::string& place) {
        g_.parameters.emplace_back();
        AnimatorParameter& param = g_.parameters.back();
        if (!p.is_object()) {
            Error(place, "expected a parameter {\"name\", \"type\", \"default\"}, got " + JsonTypeName(p));
            return;
        }
        CheckKeys(p, place, {"name", "type", "default"}, "a parameter");
        if (RequiredString(p, "name", place, "a parameter name", param.name)) {
            // This parameter is already in the list, so a unique name finds itself at the last
            // index. With "pace" at 0 and again at 2, the search returns 0 instead of 2, and the
            // second one is reported.
            if (g_.FindParameter(param.name) != static_cast<int>(g_.parameters.size()) - 1)
                Error(place + "/name", "a second parameter named " + Quoted(param.name));
        }
        std::string type;
        if (!RequiredString(p, "type", place, "a parameter type (bool, trigger, float or int)", type)) {
            // Remembered so that conditions and speed parameters naming it stay quiet: the type it
            // holds now is only the initial one, and a check against it would produce misleading
            // errors.
            untyped_.push_back(param.name);
            return;
        }
        if (type == "bool")
            param.type = AnimatorParameterType::Bool;
        else if (type == "trigger")
            param.type = AnimatorParameterType::Trigger;
        else if (type == "float")
            param.type = AnimatorParameterType::Float;
        else if (type == "int")
            param.type = AnimatorParameterType::Int;
        else {
            Error(place + "/type",
                  "unknown parameter type " + Quoted(type) + " (bool, trigger, float or int)");
            untyped_.push_back(param.name);
            return;
        }
        auto it = p.find("default");
        if (it == p.end()) return;
        const std::string at = place + "/default";
        switch (param.type) {
        case AnimatorParameterType::Bool:
            if (it->is_boolean())
                param.defaultInt = it->get<bool>() ? 1 : 0;
            else
                Error(at, "expected a boolean, got " + JsonTypeName(*it));
            break;
        case AnimatorParameterType::Trigger: Error(at, "a trigger has no default: it starts unset"); break;
        case AnimatorParameterType::Float:
            if (!it->is_number())
                Error(at, "expected a number, got " + JsonTypeName(*it));
            else if (!JsonToFloat(*it, param.defaultFloat))
                Error(at, "number out of range");
            break;
        case AnimatorParameterType::Int:
            // IsIntegral has settled the range, and a double holds any 32-bit integer exactly, so
            // reading through double loses nothing and takes 3 and 3.0 alike.
            if (IsIntegral(*it))
                param.defaultInt = static_cast<int>(it->get<double>());
            else
                Error(at, "expected an integer, got " + JsonTypeName(*it));
            break;
        }
    }

    void ReadStateName(const json& s, const std::string& place, AnimatorState& state) {
        if (!s.is_object()) return; // reported with the rest of the state
        std::string name;
        if (!RequiredString(s, "name", place, "a state name", name)) return;
        // StateRef compares with this name before it searches the states, so a state called that
        // could never be the source or target of a transition.
        if (name == AnimatorController::kAnyStateName) {
            Error(place + "/name", Quoted(name) + " names the source of transitions from every state");
            return;
        }
        // The name is not stored yet, so a hit is an earlier state. The refused state stays
        // without the name, and transitions that use it lead to the first one.
        if (g_.FindState(name) >= 0) {
            Error(place + "/name", "a second state named " + Quoted(name));
            return;
        }
        state.name = std::move(name);
    }

    void ReadState(const json& s, const std::string& place, AnimatorState& state) {
        if (!s.is_object()) {
            Error(place, "expected a state {\"name\", \"length\", ...}, got " + JsonTypeName(s));
            return;
        }
        CheckKeys(s, place, {"name", "length", "loop", "speed", "speedParameter", "events", "behaviours"},
                  "a state");
        OptionalNumber(s, "length", place, state.length);
        // Animator::Advance divides by the length, so zero must not get through. The check also
        // covers the initial length when the key is absent, and the negated form refuses NaN too.
        if (!(state.length > 0.0f)) Error(place + "/length", "a clip length is a positive number of seconds");
        OptionalBool(s, "loop", place, state.loop);
        OptionalNumber(s, "speed", place, state.speed);
        // Zero is allowed: Advance moves the clip only by a positive step, so such a state holds
        // its clip at the start.
        if (!(state.speed >= 0.0f)) Error(place + "/speed", "a state's speed is not negative");

        // The parameter's value multiplies the clip rate in Animator::Advance, which reads the
        // float half of the value without asking for the type. Only a float parameter may
        // therefore be stored, by its index.
        if (auto it = s.find("speedParameter"); it != s.end()) {
            const std::string at = place + "/speedParameter";
            if (!it->is_string()) {
                Error(at, "expected a float parameter name, got " + JsonTypeName(*it));
            } else {
                const std::string name = it->get<std::string>();
                const int p = g_.FindParameter(name);
                // A parameter without a known type was reported at its own place, so only a name
                // that does not exist is reported here.
                if (p < 0 || Untyped(name)) {
                    if (!Untyped(name)) Error(at, "unknown parameter " + Quoted(name));
                } else if (g_.parameters[static_cast<std::size_t>(p)].type != AnimatorParameterType::Float)
                    Error(at, "the speed parameter " + Quoted(name) + " is a " +
                                  AnimatorParameterTypeName(g_.parameters[static_cast<std::size_t>(p)].type) +
                                  ", not a float");
                else
                    state.speedParameter = p;
            }
        }

        if (const json* events = OptionalArray(s, "events", place)) {
            for (std::size_t i = 0; i < events->size(); ++i) {
                const json& e = (*events)[i];
                const std::string at = place + "/events/" + Index(i);
                if (!e.is_object()) {
                    Error(at, "expected an event {\"time\", \"method\"}, got " + JsonTypeName(e));
                    continue;
                }
                CheckKeys(e, at, {"time", "method"}, "an event");
                AnimationEvent event;
                auto time = e.find("time");
                if (time == e.end() || !time->is_number()) {
                    Error(at + "/time", "an event needs its normalized \"time\", a number from 0 to 1");
                } else {
                    // The time is a fraction of the clip: 0.25 in a clip of 2 seconds is half a
                    // second after its start. Both ends are allowed.
                    if (!JsonToFloat(*time, event.time) || !(event.time >= 0.0f && event.time <= 1.0f))
                        Error(at + "/time", "an event's normalized time is from 0 to 1");
                }
                RequiredString(e, "method", at, "the name of the method it calls", event.method);
                state.events.push_back(std::move(event));
            }
            // Animator::FireEvents sends events in the order of this list, so they are put in
            // order of time. The sort is stable to keep the file's order among equal times: a at
            // 0.5, b at 0.2 and c at 0.5 become b, a, c.
            std::stable_sort(
                state.events.begin(), state.events.end(),
                [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        }

        if (const json* behaviours = OptionalArray(s, "behaviours", place)) {
            for (std::size_t i = 0; i < behaviours->size(); ++i) {
                const json& b = (*behaviours)[i];
                const std::string at = place + "/behaviours/" + Index(i);
                if (!b.is_string()) {
                    Error(at, "expected a state behaviour class name, got " + JsonTypeName(b));
                    continue;
                }
                // The graph holds only the registry's entry; each animator creates its own
                // instances from it in Bind. The class must be registered before a graph that
                // names it is read, or it is reported as unknown.
                const StateBehaviourType* type =
                    StateBehaviourRegistry::Instance().Find(b.get<std::string>());
                if (!type)
                    Error(at, "unknown state behaviour class " + Quoted(b.get<std::string>()));
                else
                    state.behaviours.push_back(type);
            }
        }
    }

    // A state index for `key`, or kAnyState where allowed; -2 (reported) otherwise.
    int StateRef(const json& t, const char* key, const std::string& place, bool anyAllowed) {
        std::string name;
        if (!RequiredString(t, key, place, anyAllowed ? "a state name or \"any state\"" : "a state name",
                            name))
            return -2;
        if (name == AnimatorController::kAnyStateName) {
            if (anyAllowed) return AnimatorTransition::kAnyState;
            Error(place + "/" + key, "a transition leads to a state, not to \"any state\"");
            return -2;
        }
        const int s = g_.FindState(name);
        if (s < 0) Error(place + "/" + key, "unknown state " + Quoted(name));
        return s < 0 ? -2 : s;
    }

    void ReadTransition(const json& t, const std::string& place, AnimatorTransition& tr) {
        if (!t.is_object()) {
            Error(place, "expected a transition {\"from\", \"to\", \"conditions\", \"exitTime\"}, got " +
                             JsonTypeName(t));
            return;
        }
        CheckKeys(t, place, {"from", "to", "conditions", "exitTime", "canTransitionToSelf"}, "a transition");
        const int from = StateRef(t, "from", place, true);
        const int to = StateRef(t, "to", place, false);
        // A reference that failed was reported by StateRef, and that end of the transition keeps
        // its initial value.
        if (from != -2) tr.from = from;
        if (to != -2) tr.to = to;
        if (const json* conditions = OptionalArray(t, "conditions", place)) {
            for (std::size_t i = 0; i < conditions->size(); ++i) {
                AnimatorCondition c;
                if (ReadCondition((*conditions)[i], place + "/conditions/" + Index(i), c))
                    tr.conditions.push_back(c);
            }
        }
        if (auto it = t.find("exitTime"); it != t.end()) {
            float exitTime = 0.0f;
            // Values above 1 are valid and count whole runs of the clip: 2.5 is reached halfway
            // through the third run. In a looping state a value below 1 comes up again in each
            // loop.
            if (!it->is_number() || !JsonToFloat(*it, exitTime) || !(exitTime >= 0.0f)) {
                Error(place + "/exitTime",
                      "expected a normalized time (a number from 0), got " + (it->is_number() ? it->dump() : JsonTypeName(*it)));
            } else {
                tr.hasExitTime = true;
                tr.exitTime = exitTime;
            }
        }
        if (t.contains("canTransitionToSelf")) {
            OptionalBool(t, "canTransitionToSelf", place, tr.canTransitionToSelf);
            // The key alone is enough for the report, even when its value is false. A "from" that
            // could not be resolved is -2 and adds no second error here.
            if (from >= 0)
                Error(place + "/canTransitionToSelf",
                      "only a transition from \"any state\" may re-enter its state");
        }
        // Judged by the document and not by tr.conditions, so a transition whose conditions were
        // all refused is not also reported as having none. An empty array does count as none. The
        // contains test must come first, because operator[] on a const object needs the key to
        // exist.
        const bool hasConditions =
            t.contains("conditions") && t["conditions"].is_array() && !t["conditions"].empty();
        if (!hasConditions && !t.contains("exitTime"))
            Error(place, "a transition needs conditions or an exit time, or it would be taken every frame");
    }

    // The parameter is resolved first, since its type decides which tests and values are valid.
    // False means that out must not be used; the fault has been reported, here or where the
    // parameter was read.
    bool ReadCondition(const json& c, const std::string& place, AnimatorCondition& out) {
        if (!c.is_object()) {
            Error(place, "expected a condition {\"parameter\", \"test\", \"value\"}, got " + JsonTypeName(c));
            return false;
        }
        CheckKeys(c, place, {"parameter", "test", "value"}, "a condition");
        std::string name;
        if (!RequiredString(c, "parameter", place, "a parameter name", name)) return false;
        const int p = g_.FindParameter(name);
        if (Untyped(name)) return false;
        if (p < 0) {
            Error(place + "/parameter", "unknown parameter " + Quoted(name));
            return false;
        }
        out.parameter = p;
        const AnimatorParameterType type = g_.parameters[static_cast<std::size_t>(p)].type;
        const std::string typeName = AnimatorParameterTypeName(type);

        auto testIt = c.find("test");
        // Only a trigger may leave the test out, as it has just one: {"parameter": "jump"} on a
        // trigger means that it is set.
        if (testIt == c.end()) {
            if (type != AnimatorParameterType::Trigger) {
                Error(place + "/test", "a condition on " + typeName + " parameter " + Quoted(name) +
                                           " needs a \"test\": " + TestsFor(type));
                return false;
            }
            out.test = AnimatorConditionTest::Set;
        } else {
            bool known = false;
            if (testIt->is_string())
                for (const TestName& t : kTests)
                    if (testIt->get<std::string>() == t.name) {
                        out.test = t.test;
                        known = true;
                    }
            if (!known) {
                Error(place + "/test",
                      "expected a test (true, false, set, greater, less, equals or notEquals), got " +
                          (testIt->is_string() ? Quoted(testIt->get<std::string>()) : JsonTypeName(*testIt)));
                return false;
            }
            if (!TestFits(out.test, type)) {
                Error(place + "/test", "test " + Quoted(testIt->get<std::string>()) + " does not apply to " +
                                           typeName + " parameter " + Quoted(name) + ": expected " +
                                           TestsFor(type));
                return false;
            }
        }

        const bool compares = type == AnimatorParameterType::Float || type == AnimatorParameterType::Int;
        auto valueIt = c.find("value");
        // For a bool or a trigger the test alone says what is expected, and Animator::Holds reads
        // no value for it, so one given in the file is refused instead of ignored.
        if (!compares) {
            if (valueIt != c.end()) {
                Error(place + "/value", "a " + typeName + " condition takes no value");
                return false;
            }
            return true;
        }
        if (valueIt == c.end()) {
            Error(place + "/value",
                  "a comparison with " + typeName + " parameter " + Quoted(name) + " needs a \"value\"");
            return false;
        }
        // Each type fills its own member, the one Animator::Holds compares for it. An int
        // parameter takes 5 or 5.0 but not 5.5; a float parameter takes any number that fits.
        if (type == AnimatorParameterType::Int) {
            if (!IsIntegral(*valueIt)) {
                Error(place + "/value", "expected an integer, got " + JsonTypeName(*valueIt));
                return false;
            }
            out.intValue = static_cast<int>(valueIt->get<double>());
        } else {
            if (!valueIt->is_number()) {
                Error(place + "/value", "expected a number, got " + JsonTypeName(*valueIt));
                return false;
            }
            if (!JsonToFloat(*valueIt, out.floatValue)) {
                Error(place + "/value", "number out of range");
                return false;
            }
        }
        return true;
    }

    // Derives what running the graph needs: behaviour offsets and each state's transitions.
    void DeriveIndices() {
        // An animator keeps its behaviours in one flat list in state order, and firstBehaviour is
        // where a state's share begins. States with 2, 0 and 3 behaviours get the offsets 0, 2 and
        // 2, and behaviourCount becomes 5.
        int behaviours = 0;
        for (auto& s : g_.states) {
            s.firstBehaviour = behaviours;
            behaviours += static_cast<int>(s.behaviours.size());
            s.transitions.clear();
        }
        g_.behaviourCount = behaviours;
        g_.anyStateTransitions.clear();
        // Indices are added in file order, and Animator::FindTransition takes the first transition
        // that holds, any-state ones before the state's own. The order in the file is thus their
        // priority.
        for (std::size_t i = 0; i < g_.transitions.size(); ++i) {
            const int from = g_.transitions[i].from;
            if (from == AnimatorTransition::kAnyState)
                g_.anyStateTransitions.push_back(static_cast<int>(i));
            else if (from >= 0 && static_cast<std::size_t>(from) < g_.states.size())
                g_.states[static_cast<std::size_t>(from)].transitions.push_back(static_cast<int>(i));
        }
    }

    // The graph, file name and error list belong to the caller and must outlive the reader, which
    // ReadGraph uses as a temporary for a single Read.
    AnimatorController& g_;
    const std::string& file_;
    std::vector<LoadError>& errors_;
    std::vector<std::string> untyped_;
};

// Fills the given asset in place and returns nothing, so the caller learns of a failure only from
// the errors, and the graph may then be half filled. An asset of another class makes the cast null
// and is reported.
void ReadGraph(Asset& asset, const json& doc, const std::string& file, std::vector<LoadError>& errors) {
    auto* graph = dynamic_cast<AnimatorController*>(&asset);
    if (!graph) {
        errors.push_back({file, "/type", "not an animator controller"});
        return;
    }
    GraphReader(*graph, file, errors).Read(doc);
}

} // namespace

AssetType::JsonReader AnimatorController::JsonReader() {
    return &ReadGraph;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJsonText(const std::string& text,
                                                                     const std::string& file,
                                                                     std::vector<LoadError>& errors) {
    json doc;
    std::string error;
    if (!ParseJson(text, doc, error)) {
        errors.push_back({file, "", error});
        return nullptr;
    }
    // A document without "type" is accepted; only a different one is refused. Anything that is not
    // an object passes this test and is reported by GraphReader::Read.
    if (doc.is_object())
        if (auto it = doc.find("type"); it != doc.end() && *it != "AnimatorController") {
            errors.push_back({file, "/type", "expected \"AnimatorController\""});
            return nullptr;
        }
    auto graph = std::make_shared<AnimatorController>();
    graph->path = file;
    graph->assetType = &TypeRegistry::Instance().AssetOf<AnimatorController>();
    // The list may already hold errors from other files, so its growth decides and not whether it
    // is empty: with 3 before and 3 after the graph is returned, with 4 after it is dropped.
    const std::size_t before = errors.size();
    ReadGraph(*graph, doc, file, errors);
    if (errors.size() != before) return nullptr;
    return graph;
}

} // namespace engine
