// The autopilot's look and decision on the factory as the game runs it: a run of simulated play
// (the autopilot at work for two minutes from a fresh save), then one decision per iteration on
// that world. A decision must stay well below a frame's budget so that `factory --autoplay` runs
// at the frame rate on a phone: aim for under 0.1 ms in a release build.
//
// Run: cmake --preset release && cmake --build --preset release --target autopilot_bench &&
//      ./build/release/bench/autopilot_bench

#include "app/autopilot/Autopilot.h"
#include "ShippedWorld.h"
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/LoadError.h"
#include "engine/data/SceneFiles.h"
#include "engine/store/SqliteStore.h"
#include "game/GameTypes.h"
#include "game/core/Events.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct PlayedFactory {
    std::filesystem::path dir;
    std::unique_ptr<engine::World> world;
    autopilot::Autopilot pilot;

    explicit PlayedFactory(int seconds) {
        char pattern[] = "/tmp/autopilot-bench-XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
        std::string message;
        engine::WorldOptions options;
        options.store = engine::SqliteStore::Open((dir / "progress.db").string(), &message);
        world = bench_support::ShippedWorld(std::move(options));
        Events::Clear();
        world->scenes.LoadScene(0);
        for (int i = 0; i < seconds * 60; ++i) {
            autopilot::ApplyInput(*world, pilot.Decide(*world));
            world->Step(kFrame);
        }
    }
    ~PlayedFactory() {
        world.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_AutopilotDecision(benchmark::State& state) {
    PlayedFactory factory(120);
    engine::World& world = *factory.world;
    autopilot::Autopilot pilot;
    // The world stays on one frame, one on which the autopilot thinks: every iteration looks at
    // the world afresh.
    while (world.time.frameCount % autopilot::Autopilot::kThinkEvery != 0) world.Step(kFrame);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pilot.Decide(world));
    }
    state.counters["objects"] = static_cast<double>(world.ObjectCount());
}
BENCHMARK(BM_AutopilotDecision)->Unit(benchmark::kMicrosecond);

// What the autopilot adds to a frame of play: a frame with its decision against one without.
void BM_FrameWithAutopilot(benchmark::State& state) {
    PlayedFactory factory(120);
    engine::World& world = *factory.world;
    for (auto _ : state) {
        if (state.range(0) != 0) autopilot::ApplyInput(world, factory.pilot.Decide(world));
        world.Step(kFrame);
    }
}
BENCHMARK(BM_FrameWithAutopilot)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
