// The whole factory with everything unlocked, played: every buy zone bought (all machines, the
// four workers, the cashier, the pallet, the test-drive place, rails 2 and 3), the upgrade
// stations shown, the autopilot walking the player through its jobs. One frame per iteration on
// this thread; the figures are the thread's processor time per 1/60 s frame ("us_per_frame",
// split into the autopilot's look and decision, "autopilot_us", and the game's frame, "game_us",
// from a sample of the frames),
// how many times faster than real time that plays ("x_real_time", target at least 2,000), the
// process's peak resident memory ("peak_rss_mb", target at most 64) and the live objects.
//
// Run: cmake --build --preset release --target whole_game_bench && ./build/release/bench/whole_game_bench
// Profile: perf record -g ./build/release/bench/whole_game_bench --benchmark_min_time=20 && perf report

#include "UnlockedFactory.h"

#include "app/autopilot/Autopilot.h"
#include "app/autopilot/AutopilotInput.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <ctime>
#include <sys/resource.h>

namespace {

constexpr float kFrame = 1.0f / 60.0f;

double ThreadMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// range(0): 1 with the autopilot playing, 0 with nobody at the joystick (the workers and the
// cashier still work): the game's own frame.
void BM_WholeGameFrame(benchmark::State& state) {
    auto world = bench_support::UnlockedWorld();
    autopilot::Autopilot pilot;
    const bool playing = state.range(0) != 0;
    // The player's input of one frame, as the game applies it; part of the measured frame.
    auto Play = [&pilot, playing](engine::World& w) {
        if (playing) autopilot::ApplyInput(w, pilot.Decide(w));
    };
    world->scenes.LoadScene(0);
    // The loader's wait and a minute of play: the floor is busy before the first measured frame.
    for (int i = 0; i < 60 * 60; ++i) {
        Play(*world);
        world->Step(kFrame);
    }
    // Reading the thread's clock is a system call of about a third of a microsecond: the split
    // between the autopilot and the game is taken on two frames in every 16 (the autopilot decides
    // every second frame, so both kinds of frame are in the sample), the whole on every frame.
    double decide = 0.0;
    std::int64_t sampled = 0;
    std::int64_t frame = 0;
    const double start = ThreadMicroseconds();
    for (auto _ : state) {
        if ((frame++ & 15) < 2) {
            const double before = ThreadMicroseconds();
            Play(*world);
            decide += ThreadMicroseconds() - before;
            ++sampled;
        } else {
            Play(*world);
        }
        world->Step(kFrame);
    }
    const double n = static_cast<double>(state.iterations());
    const double us = (ThreadMicroseconds() - start) / n;
    const double autopilot = sampled > 0 ? decide / static_cast<double>(sampled) : 0.0;
    state.counters["us_per_frame"] = us;
    state.counters["autopilot_us"] = autopilot;
    state.counters["game_us"] = us - autopilot;
    state.counters["x_real_time"] = (1e6 / 60.0) / us;
    state.counters["peak_rss_mb"] = PeakRssMb();
    state.counters["objects"] = static_cast<double>(world->ObjectCount());
}
BENCHMARK(BM_WholeGameFrame)->ArgName("autopilot")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->MinTime(10.0);

} // namespace

BENCHMARK_MAIN();
