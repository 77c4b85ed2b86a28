// The start of the game. Two figures:
//
//  - BM_LoadFactoryScene: loading the factory floor in a new world as the game does it: the scene
//    list read, every scene parsed and checked, the floor built (its objects, templates and
//    models), the walkable grid built and the first frame run. Counters split the time:
//    "check_ms" (parse and validate every scene), "build_ms" (the floor's objects, with the
//    models they name), "grid_ms" (the walkable grid alone, built once more after the load),
//    "first_frame_ms" (the first step: every component's first frame).
//  - BM_WindowFirstFrame: the whole process, `factory --window --frames 1 --report-start`, whose
//    report is the time from main() to the first frame on the screen. It needs a display
//    (scripts/bench.sh runs the benchmarks under xvfb-run when there is none); without one it is
//    skipped with a message.
//
// Run: cmake --build --preset release --target start_bench factory && ./build/release/bench/start_bench

#include "engine/core/World.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/LoadError.h"
#include "engine/data/SceneFiles.h"
#include "engine/data/AssetCache.h"
#include "engine/nav/NavigationSystem.h"
#include "game/GameTypes.h"
#include "game/core/Events.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The game's floor: the last scene of the list (the loader comes first).
void BM_LoadFactoryScene(benchmark::State& state) {
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    double check = 0.0, build = 0.0, grid = 0.0, first = 0.0;
    std::size_t objects = 0;
    for (auto _ : state) {
        Events::Clear();
        engine::World world;
        world.log.enabled = false;
        world.Assets().SetDataRoot(FACTORY_DATA_DIR);
        std::vector<engine::LoadError> errors;
        auto t = Clock::now();
        if (engine::LoadSceneList(world, "scenes.json", errors))
            for (const auto& entry : world.scenes.List()) engine::CheckScene(world, entry.name, errors);
        check += MsSince(t);
        if (!errors.empty() || world.scenes.Count() < 2) {
            state.SkipWithError("the shipped scene list does not load");
            return;
        }
        t = Clock::now();
        world.scenes.LoadScene(world.scenes.Count() - 1);
        build += MsSince(t);
        t = Clock::now();
        world.Navigation().RebuildGrid();
        grid += MsSince(t);
        t = Clock::now();
        world.Step(1.0f / 60.0f);
        first += MsSince(t);
        objects = world.ObjectCount();
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["check_ms"] = check / n;
    state.counters["build_ms"] = build / n;
    state.counters["grid_ms"] = grid / n;
    state.counters["first_frame_ms"] = first / n;
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_LoadFactoryScene)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Runs the game for one windowed frame and reads the time it reports; the benchmark's time is
// that report (manual time), not the process's whole life.
void BM_WindowFirstFrame(benchmark::State& state) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    char dir[] = "/tmp/start-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string command = std::string(FACTORY_BINARY) + " --window --frames 1 --fresh --quiet --report-start --save " +
                                dir + "/progress.db 2>&1";
    for (auto _ : state) {
        FILE* out = popen(command.c_str(), "r");
        if (!out) {
            state.SkipWithError("cannot start the game");
            break;
        }
        double ms = -1.0;
        char line[512];
        while (std::fgets(line, sizeof line, out))
            std::sscanf(line, "factory: first frame presented %lf ms after start", &ms);
        const int status = pclose(out);
        if (status != 0 || ms < 0.0) {
            state.SkipWithError("the game did not report its first frame");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    std::system((std::string("rm -rf ") + dir).c_str());
}
BENCHMARK(BM_WindowFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
