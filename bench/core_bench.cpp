// The frame loop's own costs: hook calls, routine resumes, routine creation.
#include <benchmark/benchmark.h>

#include "engine/core/World.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Ticker : Component {
    int ticks = 0;
    void OnFrame() override { ++ticks; }
};

struct Waiter : Component {
    int resumes = 0;
    Routine Loop() {
        for (;;) {
            co_await NextFrame{};
            ++resumes;
        }
    }
    Routine Short() { co_await NextFrame{}; }
};

// 10,000 objects, of which `hooks` have an OnFrame hook and `routines` run a routine that waits
// a frame; the figure is the frame's time divided by the number of calls.
void BuildWorld(World& world, int hooks, int routines) {
    for (int i = 0; i < 10000; ++i) {
        SceneObject& o = world.CreateObject("o");
        if (i < hooks) o.AddComponent<Ticker>();
        if (i >= 5000 && i < 5000 + routines) {
            auto& w = o.AddComponent<Waiter>();
            w.StartRoutine(w.Loop());
        }
    }
    world.Step(kFrame);
}

void BM_FrameHooks(benchmark::State& state) {
    World world;
    BuildWorld(world, 1000, 0);
    for (auto _ : state) world.Step(kFrame);
    state.counters["ns_per_hook"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1000, benchmark::Counter::kIsRate |
                                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameHooks);

void BM_RoutineResumes(benchmark::State& state) {
    World world;
    BuildWorld(world, 0, 1000);
    for (auto _ : state) world.Step(kFrame);
    state.counters["ns_per_resume"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 1000, benchmark::Counter::kIsRate |
                                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoutineResumes);

void BM_FrameWithHooksAndRoutines(benchmark::State& state) {
    World world;
    BuildWorld(world, 1000, 1000);
    for (auto _ : state) world.Step(kFrame);
}
BENCHMARK(BM_FrameWithHooksAndRoutines);

void BM_EmptyFrameOf10000Objects(benchmark::State& state) {
    World world;
    BuildWorld(world, 0, 0);
    for (auto _ : state) world.Step(kFrame);
}
BENCHMARK(BM_EmptyFrameOf10000Objects);

// Starting a routine: its frame, its record, and the run up to its first wait. Batches of
// 1,000 are started, then ended by a frame, outside the timing.
void BM_StartRoutine(benchmark::State& state) {
    World world;
    auto& w = world.CreateObject("w").AddComponent<Waiter>();
    world.Step(kFrame);
    std::int64_t started = 0;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) w.StartRoutine(w.Short());
        started += 1000;
        state.PauseTiming();
        world.Step(kFrame);
        state.ResumeTiming();
    }
    state.counters["ns_per_start"] =
        benchmark::Counter(static_cast<double>(started), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StartRoutine);

}  // namespace

BENCHMARK_MAIN();
