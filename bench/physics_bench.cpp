// The cost of a physics step (shapes brought up to date, broadphase, contacts, reports) as the
// factory grows, and of the character mover's slide. Triggers are laid at a steady density, so
// a tenfold world is a tenfold floor, as a bigger factory would be: the step should cost about
// ten times as much, not a hundred.
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct Station : Component {
    int reports = 0;
    void OnTriggerEnter(Collider&) override { ++reports; }
    void OnTriggerStay(Collider&) override { ++reports; }
    void OnTriggerExit(Collider&) override { ++reports; }
};

constexpr float kSpacing = 4.0f; // metres between neighbouring triggers

struct Factory {
    World world;
    std::vector<CharacterMover*> movers;
    std::vector<vec3> homes;
    float side = 0.0f;

    Factory(int triggers, int movers_, bool solids) {
        std::mt19937 rng(5u);
        // Movers go to every tenth station (see below), so the rows' width decides how the
        // movers lie: a width of 45 put them two rows apart down each column, one of 142 five
        // apart, and the small world's bodies read the grid's memory in a way the large one's
        // did not. The width is kept at 3 past a multiple of ten, so that in every size the
        // movers lie alike, each about three stations from its neighbours.
        int perRow = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(triggers))));
        while (perRow % 10 != 3)
            ++perRow;
        side = static_cast<float>(perRow) * kSpacing;
        std::uniform_real_distribution<float> jitter(-1.0f, 1.0f);
        for (int i = 0; i < triggers; ++i) {
            SceneObject& o = world.CreateObject("t");
            o.SetPosition(vec3(static_cast<float>(i % perRow) * kSpacing + jitter(rng), 1.0f,
                               static_cast<float>(i / perRow) * kSpacing + jitter(rng)));
            o.SetEulerAngles(vec3(0.0f, 90.0f * jitter(rng), 0.0f));
            auto& box = o.AddComponent<BoxCollider>();
            box.size = vec3(2.0f);
            box.isTrigger = !solids;
            if (!solids) o.AddComponent<Station>();
        }
        // Movers are spread over the stations evenly, each circling its own, so that contacts
        // per mover are alike in every size; they join in no particular order.
        std::vector<int> stations;
        for (int i = 0; i < movers_; ++i)
            stations.push_back(static_cast<int>(static_cast<long long>(i) * triggers / std::max(1, movers_)));
        std::shuffle(stations.begin(), stations.end(), rng);
        for (int station : stations) {
            SceneObject& o = world.CreateObject("m");
            const vec3 home(static_cast<float>(station % perRow) * kSpacing, 0.0f,
                            static_cast<float>(station / perRow) * kSpacing);
            o.SetPosition(home);
            homes.push_back(home);
            movers.push_back(&o.AddComponent<CharacterMover>());
            o.AddComponent<Station>();
        }
        world.Step(0.02f);
    }
    // Each mover walks its own circle of 3 m radius, a little further each step.
    void Walk(int step) {
        for (std::size_t i = 0; i < movers.size(); ++i) {
            const float a = 0.05f * static_cast<float>(step) + static_cast<float>(i);
            movers[i]->Owner().SetPosition(homes[i] + 3.0f * vec3(std::cos(a), 0.0f, std::sin(a)));
        }
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    Factory f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false);
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.Walk(step++);
        state.ResumeTiming();
        f.world.Physics().Step(0.02f);
    }
    state.counters["contacts"] = static_cast<double>(f.world.Physics().ContactCount());
    state.counters["ns_per_collider"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(state.range(0) + state.range(1)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
double Least(const std::vector<double>& v) {
    return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end());
}

// The third case shows that static triggers cost nothing per step: 200 movers as in the first,
// among a hundred times as many stations.
BENCHMARK(BM_PhysicsStep)
    ->Args({2000, 200})
    ->Args({20000, 2000})
    ->Args({200000, 200})
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Least);

// Every mover makes one frame's move among static boxes laid like the triggers above.
void BM_MoverMoves(benchmark::State& state) {
    Factory f(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), true);
    float sign = 1.0f;
    for (auto _ : state) {
        for (auto* m : f.movers)
            m->Move(vec3(0.08f * sign, -0.5f, 0.05f));
        sign = -sign;
    }
    state.counters["ns_per_move"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(1)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MoverMoves)
    ->Args({2000, 200})
    ->Args({20000, 2000})
    ->Unit(benchmark::kMicrosecond)
    ->ComputeStatistics("min", Least);

// Prints, after the usual table, how much the tenfold world's step costs against the small
// one. With --benchmark_repetitions the fastest repetitions are compared: on a shared machine
// the slow ones measure the neighbours.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            const std::string name = r.run_name.function_name + "/" + r.run_name.args;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "min") {
                least_[name] = r.GetAdjustedRealTime();
                leastCpu_[name] = r.GetAdjustedCPUTime();
            } else if (r.run_type == Run::RT_Iteration) {
                single_[name] = r.GetAdjustedRealTime();
                singleCpu_[name] = r.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        Ratio("BM_PhysicsStep", "2000/200", "20000/2000", 12.0);
        Ratio("BM_MoverMoves", "2000/200", "20000/2000", 12.0);
    }

private:
    void Ratio(const std::string& bench, const std::string& small, const std::string& large, double limit) {
        auto of = [&](const std::map<std::string, double>& table) {
            auto s = table.find(bench + "/" + small);
            auto l = table.find(bench + "/" + large);
            return s == table.end() || l == table.end() || s->second <= 0.0 ? -1.0 : l->second / s->second;
        };
        const double ratio = of(least_.empty() ? single_ : least_);
        const double cpu = of(least_.empty() ? singleCpu_ : leastCpu_);
        if (ratio < 0.0) return;
        std::printf("ratio %s %s / %s = %.2f (limit %.0f; processor time %.2f)%s\n", bench.c_str(), large.c_str(),
                    small.c_str(), ratio, limit, cpu, ratio <= limit ? "" : "  OVER");
    }
    std::map<std::string, double> least_, leastCpu_;
    std::map<std::string, double> single_, singleCpu_;
};

} // namespace

int main(int argc, char** argv) {
    // Unless told otherwise: five repetitions of each case, taken in random turns, so that the
    // two cases a ratio compares meet the same load of a shared machine, not each the load of
    // its own few seconds.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=5";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i)
            if (std::string(argv[i]).rfind(flag, 0) == 0) return true;
        return false;
    };
    if (!given("--benchmark_repetitions")) args.push_back(repetitions.data());
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleave.data());
    argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
