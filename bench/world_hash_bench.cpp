// The world's state hash over the workshop as the game starts it, beside the JSON dump it could
// have been built on: a determinism check may take it every frame, so it should cost a fraction of
// a frame and allocate nothing.
//
// Run: cmake --preset release && cmake --build --preset release --target world_hash_bench &&
//      ./build/release/bench/world_hash_bench

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ShippedWorld.h"
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/LoadError.h"
#include "engine/data/SceneFiles.h"
#include "engine/data/WorldDump.h"
#include "engine/data/WorldHash.h"
#include "engine/store/MemoryStore.h"
#include "game/GameTypes.h"
#include "game/core/Events.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Workshop {
    std::unique_ptr<engine::World> world;

    Workshop() {
        engine::WorldOptions options;
        options.store = std::make_unique<engine::MemoryStore>();
        world = bench_support::ShippedWorld(std::move(options));
        Events::Clear();
        world->scenes.LoadScene(0);
        // Past the loading screen, the truck's first delivery on the floor.
        for (int i = 0; i < 900; ++i) world->Step(kFrame);
    }
};

void BM_HashWorld(benchmark::State& state) {
    Workshop workshop;
    for (auto _ : state) benchmark::DoNotOptimize(engine::HashWorld(*workshop.world));
    state.counters["objects"] = static_cast<double>(workshop.world->ObjectCount());
}
BENCHMARK(BM_HashWorld)->Unit(benchmark::kMicrosecond);

void BM_DumpWorldJson(benchmark::State& state) {
    Workshop workshop;
    for (auto _ : state) benchmark::DoNotOptimize(engine::DumpWorldJson(*workshop.world).size());
}
BENCHMARK(BM_DumpWorldJson)->Unit(benchmark::kMicrosecond);

void BM_FrameThenHash(benchmark::State& state) {
    Workshop workshop;
    for (auto _ : state) {
        workshop.world->Step(kFrame);
        benchmark::DoNotOptimize(engine::HashWorld(*workshop.world));
    }
}
BENCHMARK(BM_FrameThenHash)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
