// One frame of animation (step 7) for a crowd of characters whose graphs carry worker-like state
// behaviours: each behaviour reaches a component of its object through the animator, measures a
// distance and writes parameters; every so often a trigger moves an animator to its next state,
// and every clip raises an event once per loop.

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/StateBehaviourRegistry.h"
#include "engine/core/World.h"
#include "engine/data/EngineTypes.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine;

constexpr float kFrame = 1.0f / 60.0f;

struct Walker : Component {
    vec3 target{4.0f, 0.0f, 2.0f};
    int steps = 0;
    void Step() { ++steps; }
    static void Describe(Fields<Walker>& f) { f.Method("Step", &Walker::Step); }
};

class BenchWalk : public StateBehaviour {
public:
    void OnStateEnter(Animator& a) override {
        walker_ = a.Owner().GetComponentInParent<Walker>();
        a.SetBool("arrived", false);
    }
    void OnStateUpdate(Animator& a) override {
        Walker* w = walker_.Get();
        if (!w) return;
        if (glm::distance(a.Owner().Position(), w->target) < 0.3f) a.SetBool("arrived", true);
        a.SetFloat("walkSpeed", 1.0f + 0.001f * static_cast<float>(w->steps % 8));
        // Each character changes state about every 1.5 s, at its own moment.
        if (++frames_ % 90 == 0) a.SetTrigger("next");
    }

private:
    Ref<Walker> walker_;
    int frames_ = 0;
};

std::string GraphText(bool behaviours) {
    const char* names[] = {"Idle", "ToMaterial", "Carrying", "ToMachine"};
    std::string states;
    std::string transitions;
    for (int i = 0; i < 4; ++i) {
        states +=
            std::string(i ? "," : "") + R"({ "name": ")" + names[i] +
            R"(", "length": 0.8, "speedParameter": "walkSpeed", "events": [ { "time": 1.0, "method": "Step" } ],
                  "behaviours": [)" +
            (behaviours ? R"("BenchWalk")" : "") + "] }";
        transitions +=
            std::string(i ? "," : "") + R"({ "from": ")" + names[i] + R"(", "to": ")" + names[(i + 1) % 4] +
            R"(", "conditions": [ { "parameter": "next" }, { "parameter": "arrived", "test": "false" } ] })";
    }
    return R"({ "parameters": [ { "name": "next", "type": "trigger" }, { "name": "arrived", "type": "bool" },
               { "name": "walkSpeed", "type": "float", "default": 1.0 } ], "states": [)" +
           states + R"(], "transitions": [)" + transitions + "] }";
}

struct Crowd {
    World world;
    std::vector<Ref<Animator>> animators;

    Crowd(int count, bool behaviours) {
        RegisterEngineTypes();
        StateBehaviourRegistry::Instance().Register<BenchWalk>("BenchWalk");
        std::vector<LoadError> errors;
        auto graph = AnimatorController::FromJsonText(GraphText(behaviours), "bench.json", errors);
        for (int i = 0; i < count; ++i) {
            SceneObject& worker = world.CreateObject("Worker");
            worker.SetPosition(vec3(static_cast<float>(i % 20), 0.0f, static_cast<float>(i / 20)));
            worker.AddComponent<Walker>();
            SceneObject& body = world.CreateObject("Body", &worker);
            body.AddComponent<Walker>();
            Animator& a = body.AddComponent<Animator>();
            a.controller = graph;
            animators.emplace_back(&a);
        }
        // Stagger the crowd so that transitions and events spread over frames, as in a game.
        for (int f = 0; f < 97; ++f)
            world.Animation().Update(kFrame * static_cast<float>(1 + f % 3) / 2.0f);
    }
};

void PerAnimator(benchmark::State& state, int count) {
    state.counters["per_animator"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AnimationFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Crowd crowd(count, true);
    for (auto _ : state)
        crowd.world.Animation().Update(kFrame);
    PerAnimator(state, count);
}
BENCHMARK(BM_AnimationFrame)->Arg(200)->Arg(1000);

void BM_AnimationFrameWithoutBehaviours(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Crowd crowd(count, false);
    for (auto _ : state)
        crowd.world.Animation().Update(kFrame);
    PerAnimator(state, count);
}
BENCHMARK(BM_AnimationFrameWithoutBehaviours)->Arg(200);

// The whole world frame around it: what the other steps cost when only animators are there.
void BM_WorldStepWithAnimators(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Crowd crowd(count, true);
    for (auto _ : state)
        crowd.world.Step(kFrame);
    PerAnimator(state, count);
}
BENCHMARK(BM_WorldStepWithAnimators)->Arg(200);

} // namespace

BENCHMARK_MAIN();
