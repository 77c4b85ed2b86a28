// Costs of the world's structure: unloading a scene of many roots, and reading and writing the
// world transform of an object deep in a hierarchy.
#include <benchmark/benchmark.h>

#include "engine/core/World.h"

using namespace engine;

namespace {

// A scene of `roots` root objects, each with one child, is loaded and then replaced by an empty
// scene; only the replacement (the unload) is timed. The figure to watch is how the time grows
// with the number of roots: it should grow linearly. The sizes between show where the cost per
// root stops growing (the scene no longer fits in the caches).
void BM_SceneUnload(benchmark::State& state) {
    const int roots = static_cast<int>(state.range(0));
    World world;
    world.log.enabled = false;
    world.scenes.SetList({{"full",
                           [roots](World& w, std::vector<std::string>&) {
                               for (int i = 0; i < roots; ++i) {
                                   SceneObject& r = w.NewObjectUnderConstruction("Root", nullptr);
                                   w.NewObjectUnderConstruction("Child", &r);
                               }
                               return true;
                           }},
                          {"empty", [](World&, std::vector<std::string>&) { return true; }}});
    for (auto _ : state) {
        state.PauseTiming();
        world.scenes.LoadScene(0);
        state.ResumeTiming();
        world.scenes.LoadScene(1);
    }
    state.counters["ns_per_root"] = benchmark::Counter(static_cast<double>(state.iterations()) * roots,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SceneUnload)->Arg(1000)->Arg(2000)->Arg(5000)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// A chain of ten objects (the last at depth 9, under nine parents), each rotated, scaled and
// moved a little.
SceneObject& BuildChain(World& world) {
    SceneObject* parent = nullptr;
    for (int depth = 0; depth < 10; ++depth) {
        SceneObject& o = world.CreateObject("Link", parent);
        o.SetLocalPosition(vec3(1.0f, 0.5f, 0.25f));
        o.SetLocalEulerAngles(vec3(0.0f, 10.0f, 5.0f));
        o.SetLocalScale(vec3(1.01f));
        parent = &o;
    }
    return *parent;
}

// Reading the world position and rotation of an object whose chain did not move.
void BM_WorldTransformRead(benchmark::State& state) {
    World world;
    SceneObject& leaf = BuildChain(world);
    for (auto _ : state) {
        benchmark::DoNotOptimize(leaf.Position());
        benchmark::DoNotOptimize(leaf.Rotation());
    }
}
BENCHMARK(BM_WorldTransformRead);

// Setting the world position of the deepest object, then reading it back: the pattern of a
// tween or a mover driving an object under a moving parent.
void BM_WorldTransformWriteRead(benchmark::State& state) {
    World world;
    SceneObject& leaf = BuildChain(world);
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.001f;
        leaf.SetPosition(vec3(x, 1.0f, 2.0f));
        benchmark::DoNotOptimize(leaf.Position());
    }
}
BENCHMARK(BM_WorldTransformWriteRead);

// The root of the chain moves, then the deepest object is read: every cached matrix below the
// root is out of date once per iteration.
void BM_WorldTransformParentMovedRead(benchmark::State& state) {
    World world;
    SceneObject& leaf = BuildChain(world);
    SceneObject* root = leaf.Root();
    float x = 0.0f;
    for (auto _ : state) {
        x += 0.001f;
        root->SetLocalPosition(vec3(x, 0.0f, 0.0f));
        benchmark::DoNotOptimize(leaf.Position());
    }
}
BENCHMARK(BM_WorldTransformParentMovedRead);

}  // namespace

BENCHMARK_MAIN();
