// Navigation costs: one frame of a crowd of agents walking, and path requests on a floor the size
// of a large factory hall.
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavGrid.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Collider.h"

#include <benchmark/benchmark.h>
#include <random>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kHallX = 80.0f;
constexpr float kHallZ = 60.0f;

// 40 machine-sized boxes scattered over the middle of the hall (the two end strips stay free for
// the agents' starts and goals), the same every run.
std::vector<NavBox> Machines() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(-30.0f, 30.0f);
    std::uniform_real_distribution<float> z(-27.0f, 27.0f);
    std::uniform_real_distribution<float> half(1.0f, 2.0f);
    std::vector<NavBox> boxes;
    for (int i = 0; i < 40; ++i) {
        const vec3 c(x(rng), 1.0f, z(rng));
        const vec3 h(half(rng), 1.0f, half(rng));
        boxes.push_back({c - h, c + h});
    }
    return boxes;
}

NavGridSettings Hall() {
    NavGridSettings s;
    s.size = vec2(kHallX, kHallZ);
    s.cellSize = 0.25f;
    s.agentRadius = 0.5f;
    return s;
}

void BM_PathAcrossTheHall(benchmark::State& state) {
    NavGrid grid;
    grid.Build(Hall(), Machines());
    std::vector<vec3> corners;
    const vec3 from(-39.0f, 0.0f, -29.0f);
    const vec3 to(39.0f, 0.0f, 29.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid.FindPath(from, to, corners));
        benchmark::DoNotOptimize(corners.data());
    }
    state.counters["expanded"] = static_cast<double>(grid.LastExpandedCount());
    state.counters["corners"] = static_cast<double>(corners.size());
}
BENCHMARK(BM_PathAcrossTheHall)->Unit(benchmark::kMicrosecond);

// Requests between random walkable points, as a crowd of workers and customers makes them.
void BM_PathBetweenRandomPoints(benchmark::State& state) {
    NavGrid grid;
    grid.Build(Hall(), Machines());
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> x(-39.0f, 39.0f);
    std::uniform_real_distribution<float> z(-29.0f, 29.0f);
    std::vector<std::pair<vec3, vec3>> requests;
    while (requests.size() < 256) {
        const vec3 a(x(rng), 0.0f, z(rng));
        const vec3 b(x(rng), 0.0f, z(rng));
        if (grid.IsWalkable(a) && grid.IsWalkable(b)) requests.push_back({a, b});
    }
    std::vector<vec3> corners;
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& r = requests[i++ % requests.size()];
        benchmark::DoNotOptimize(grid.FindPath(r.first, r.second, corners));
    }
}
BENCHMARK(BM_PathBetweenRandomPoints)->Unit(benchmark::kMicrosecond);

void BM_BuildTheHallGrid(benchmark::State& state) {
    const std::vector<NavBox> boxes = Machines();
    NavGrid grid;
    for (auto _ : state) {
        grid.Build(Hall(), boxes);
        benchmark::DoNotOptimize(grid.OpenCellCount());
    }
}
BENCHMARK(BM_BuildTheHallGrid)->Unit(benchmark::kMicrosecond);

// 200 agents in a block at the left end of the hall walk to the right end through the machines.
// Every path is computed before timing starts; a timed frame is the navigation step alone:
// following paths, separation, moving and turning the objects. 1000 frames (17 s) take each
// agent about 58 m, short of its goal, so every timed frame has all of them walking.
void BM_FrameOf200WalkingAgents(benchmark::State& state) {
    World world;
    SceneObject& floorObject = world.CreateObject("Floor");
    NavFloor& floor = floorObject.AddComponent<NavFloor>();
    floor.size = vec2(kHallX, kHallZ);
    for (const NavBox& b : Machines()) {
        SceneObject& o = world.CreateObject("Machine");
        o.SetPosition((b.min + b.max) * 0.5f);
        o.AddComponent<BoxCollider>().size = b.max - b.min;
    }
    world.Navigation().RebuildGrid();
    std::vector<NavAgent*> agents;
    for (int i = 0; i < 200; ++i) {
        SceneObject& o = world.CreateObject("Agent");
        const float row = static_cast<float>(i / 4);
        const float column = static_cast<float>(i % 4);
        o.SetPosition(vec3(-39.0f + 1.05f * column, 0.0f, -26.0f + 1.05f * row));
        NavAgent& a = o.AddComponent<NavAgent>();
        a.SetDestination(vec3(38.5f, 0.0f, -26.0f + 1.05f * row));
        agents.push_back(&a);
    }
    world.Navigation().Update(kFrame); // places the agents and computes every path
    const auto pathsBefore = world.Navigation().PathsComputed();
    for (auto _ : state)
        world.Navigation().Update(kFrame);
    int walking = 0;
    for (NavAgent* a : agents)
        walking += a->HasPath() ? 1 : 0;
    state.counters["walking"] = walking;
    state.counters["replans"] = static_cast<double>(world.Navigation().PathsComputed() - pathsBefore);
}
BENCHMARK(BM_FrameOf200WalkingAgents)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
