// Many factories side by side in one world: the factory floor built N times along +x, 60 m apart,
// on the save of a player who has unlocked everything, the workers and the cashier working; the
// players stand. The walkable floor of the first copy is widened to cover them all (the grid
// takes the first floor of a scene), so every copy's workers, cars and customers find their way,
// and only the first copy's camera is the main one (one screen looks at the world).
//
// The game's singletons (the game state, the scene hub, the cash desk, the parking places, the
// camera, the tutorial) are the first copy's: the other copies' cars park at, and their customers
// pay at, the first copy's desk. So this measures what the engine and the game's per-object work
// cost as the world grows, not N independent games.
//
// "us_per_factory" is the frame's processor time divided by N; the figure that matters is its ratio to the
// single factory's, printed at the end ("per-factory cost at N / at 1"). The copies hold fewer
// objects than the first (what the first copy's singletons make exists once), so the cost per
// live object ("ns_per_object", and its ratio) is printed beside it.
//
// Run: cmake --build --preset release --target scale_bench && ./build/release/bench/scale_bench

#include "UnlockedFactory.h"

#include "engine/core/SceneObject.h"
#include "engine/nav/NavFloor.h"
#include "engine/render/Camera.h"

#include <benchmark/benchmark.h>
#include <ctime>
#include <cstdio>
#include <map>

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kSpacing = 60.0f;  // the hall is about 36 m wide

std::map<int, double> gPerFactory;
std::map<int, double> gPerObject;

double ThreadMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

std::unique_ptr<engine::World> Factories(int count) {
    auto world = bench_support::UnlockedWorld();
    auto list = world->scenes.List();
    const std::string floor = list.back().name;
    engine::SceneEntry copies{"factories", [floor, count](engine::World& w, std::vector<std::string>& errors) {
        engine::NavFloor* walkable = nullptr;
        for (int i = 0; i < count; ++i) {
            const std::size_t before = w.Roots().size();
            std::vector<engine::LoadError> problems;
            if (!engine::BuildScene(w, floor, problems)) {
                for (const auto& p : problems) errors.push_back(p.ToString());
                return false;
            }
            const std::vector<engine::SceneObject*> roots = w.Roots();
            for (std::size_t r = before; r < roots.size(); ++r) {
                roots[r]->SetPosition(roots[r]->Position() + engine::vec3(kSpacing * static_cast<float>(i), 0, 0));
                if (!walkable) walkable = roots[r]->GetComponentInChildren<engine::NavFloor>();
                // One screen looks at the world: the first copy's camera is the main one.
                if (i > 0) {
                    std::vector<engine::Camera*> cameras;
                    roots[r]->GetComponentsInChildren(cameras, true);
                    for (engine::Camera* camera : cameras) camera->isMain = false;
                }
            }
        }
        if (walkable) {
            walkable->center.x += kSpacing * static_cast<float>(count - 1) / 2.0f;
            walkable->size.x += kSpacing * static_cast<float>(count - 1);
        }
        return true;
    }};
    world->scenes.SetList({list.front(), copies});
    world->scenes.LoadScene(0);
    // The loader's wait, the floors' arrival, the first deliveries and cars.
    for (int i = 0; i < 60 * 40; ++i) world->Step(kFrame);
    return world;
}

void BM_Factories(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto world = Factories(count);
    // The thread's own processor time: on a shared machine the wall clock also counts the others.
    const double start = ThreadMicroseconds();
    for (auto _ : state) world->Step(kFrame);
    const double us = ThreadMicroseconds() - start;
    const double perFactory = us / static_cast<double>(state.iterations()) / count;
    state.counters["objects"] = static_cast<double>(world->ObjectCount());
    state.counters["us_per_factory"] = perFactory;
    gPerFactory[count] = perFactory;
    const double perObject = us * 1000.0 / static_cast<double>(state.iterations()) / static_cast<double>(world->ObjectCount());
    state.counters["ns_per_object"] = perObject;
    gPerObject[count] = perObject;
}
BENCHMARK(BM_Factories)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gPerFactory.count(1))
        for (const auto& [count, cost] : gPerFactory)
            if (count > 1)
                std::printf("per-factory cost at %d / at 1: %.2f (target at most 1.20); per object: %.2f\n", count,
                            cost / gPerFactory[1], gPerObject[count] / gPerObject[1]);
    return 0;
}
