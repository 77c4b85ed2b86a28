#pragma once

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/StateBehaviourRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/data/EngineTypes.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace anim_test {

constexpr float kFrame = 1.0f / 60.0f;

// Where the behaviours of a test write what they saw, as "<state>:<hook>".
struct Journal : engine::Component {
    std::vector<std::string> lines;
    // When set, lines go there instead, prefixed with the object's name (order across objects).
    std::vector<std::string>* shared = nullptr;

    // The lines written since the last call.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
};

inline void Note(engine::Animator& a, const char* hook) {
    auto* j = a.Owner().GetComponent<Journal>();
    if (!j) return;
    if (j->shared)
        j->shared->push_back(a.Owner().name + "/" + a.CurrentStateName() + ":" + hook);
    else
        j->lines.push_back(a.CurrentStateName() + ":" + hook);
}

class JournalBehaviour : public engine::StateBehaviour {
public:
    void OnStateEnter(engine::Animator& a) override { Note(a, "enter"); }
    void OnStateUpdate(engine::Animator& a) override { Note(a, "update"); }
    void OnStateExit(engine::Animator& a) override { Note(a, "exit"); }
};

// Counts its own calls: shows that each animator has its own instance.
class CountingBehaviour : public engine::StateBehaviour {
public:
    int updates = 0;
    void OnStateUpdate(engine::Animator&) override { ++updates; }
};

// What a worker's behaviours look at, standing in for its stack, place and machine.
struct WorkerWorld : engine::Component {
    bool materialWaiting = false;
    int carried = 0;
    bool atMachine = false;
};

// Behaviours shaped like the worker's: each reads its object's components through the animator
// and sets the parameters that lead out of its state.
class WorkerIdle : public engine::StateBehaviour {
public:
    void OnStateUpdate(engine::Animator& a) override {
        auto* w = a.Owner().GetComponent<WorkerWorld>();
        if (!w) return;
        if (w->materialWaiting && w->carried == 0) a.SetTrigger("goTruck");
    }
};

class WorkerToMaterial : public engine::StateBehaviour {
public:
    void OnStateUpdate(engine::Animator& a) override {
        auto* w = a.Owner().GetComponent<WorkerWorld>();
        if (w && w->carried > 0) a.SetBool("loaded", true);
    }
};

class WorkerCarrying : public engine::StateBehaviour {
public:
    void OnStateEnter(engine::Animator& a) override { a.SetInteger("trips", a.GetInteger("trips") + 1); }
    void OnStateUpdate(engine::Animator& a) override { a.SetTrigger("goMachine"); }
};

class WorkerToMachine : public engine::StateBehaviour {
public:
    void OnStateUpdate(engine::Animator& a) override {
        auto* w = a.Owner().GetComponent<WorkerWorld>();
        if (!w || !w->atMachine) return;
        w->carried = 0;
        a.SetBool("loaded", false);
    }
};

// A queue desk's spots, claimed by the queue state as a customer's is.
struct QueueDesk : engine::Component {
    int taken = 0;
};

// Claims a spot on enter and gives it back on exit, keeping the desk found on enter in a handle.
class HoldsQueueSpot : public engine::StateBehaviour {
public:
    engine::Ref<QueueDesk> desk;
    void OnStateEnter(engine::Animator& a) override {
        desk = engine::Ref<QueueDesk>(a.GetWorld().FindFirst<QueueDesk>());
        if (QueueDesk* d = desk.Get()) ++d->taken;
    }
    void OnStateExit(engine::Animator&) override {
        if (QueueDesk* d = desk.Get()) --d->taken;
        desk.Reset();
    }
};

inline void RegisterTestTypes() {
    static const bool once = [] {
        engine::RegisterEngineTypes();
        auto& r = engine::StateBehaviourRegistry::Instance();
        r.Register<JournalBehaviour>("AnimTestJournal");
        r.Register<CountingBehaviour>("AnimTestCounting");
        r.Register<WorkerIdle>("AnimTestWorkerIdle");
        r.Register<WorkerToMaterial>("AnimTestWorkerToMaterial");
        r.Register<WorkerCarrying>("AnimTestWorkerCarrying");
        r.Register<WorkerToMachine>("AnimTestWorkerToMachine");
        r.Register<HoldsQueueSpot>("AnimTestHoldsQueueSpot");
        return true;
    }();
    (void)once;
}

// A graph from JSON text; a test fails (and gets null) when the text is not a valid graph.
inline std::shared_ptr<engine::AnimatorController> Graph(const std::string& text) {
    RegisterTestTypes();
    std::vector<engine::LoadError> errors;
    auto graph = engine::AnimatorController::FromJsonText(text, "test.json", errors);
    if (!graph) ADD_FAILURE() << engine::JoinErrors(errors);
    return graph;
}

} // namespace anim_test
