// The tween pass with many position tweens running, and the cost of making one, beside the same
// work done with the tweeny package. Each tween drives its own scene object, as in the game, so
// the figures include reaching the object through its handle and writing its transform.
//
// Run: cmake --preset release && cmake --build build/release --target tween_bench &&
//      ./build/release/bench/tween_bench
// "per_tween" is the time of one tween in one frame (or of making one tween).
//
// At 100,000 tweens the pass is as much memory as work; three benchmarks take it apart:
// BM_TweenPassCachedTargets (the same tweens on 1,000 objects: the tweens' arrays and work, the
// targets in cache), BM_TargetWritesOnly (the targets and nothing else) and BM_LineWritesOnly
// (the objects' first lines alone, without handles).

#include "engine/core/World.h"
#include "engine/tween/TweenManager.h"

#include <benchmark/benchmark.h>
#include <cstdint> // before tweeny, which uses the fixed-width types without including this
#include <memory>
#include <random>
#include <tweeny/tweeny.h>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The eases the game uses, and a few more, mixed at random so that no branch predictor helps.
constexpr Ease kEases[] = {Ease::Linear,    Ease::OutQuad, Ease::InOutQuad, Ease::OutCubic,
                           Ease::InOutSine, Ease::OutBack, Ease::InBounce,  Ease::InOutCirc};
constexpr int kEaseKinds = static_cast<int>(sizeof(kEases) / sizeof(kEases[0]));

vec3 RandomPoint(std::mt19937& rng) {
    std::uniform_real_distribution<float> d(-20.0f, 20.0f);
    return vec3(d(rng), d(rng) * 0.1f, d(rng));
}

struct Scene {
    std::unique_ptr<World> world = std::make_unique<World>();
    std::vector<SceneObject*> objects;

    explicit Scene(int count) {
        std::mt19937 rng(7);
        objects.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            SceneObject& o = world->CreateObject("Item");
            o.SetPosition(RandomPoint(rng));
            objects.push_back(&o);
        }
    }
};

// `count` endless yoyo position tweens of mixed eases at random phases, over `objects` objects
// (tween i drives object i mod objects).
void RunTweenPass(benchmark::State& state, int count, int objects) {
    Scene scene(objects);
    TweenManager& tweens = scene.world->Tweens();
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> duration(0.5f, 3.0f);
    std::uniform_int_distribution<int> ease(0, kEaseKinds - 1);
    for (int i = 0; i < count; ++i)
        tweens.Position(*scene.objects[static_cast<std::size_t>(i % objects)], RandomPoint(rng), duration(rng))
            .SetEase(kEases[ease(rng)])
            .SetLoops(-1, LoopType::Yoyo);
    // Different durations run for a while spread the tweens over their phases.
    for (int i = 0; i < 240; ++i)
        tweens.Advance(kFrame);

    for (auto _ : state)
        tweens.Advance(kFrame);

    if (tweens.ActiveCount() != count) state.SkipWithError("tweens ended during the run");
    state.counters["per_tween"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}

void BM_TweenPass(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    RunTweenPass(state, count, count);
}
BENCHMARK(BM_TweenPass)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same tweens all on the same 1,000 objects, whose lines and tombstones stay in the
// first- and second-level caches: against BM_TweenPass at the same count, what reaching the
// targets in memory costs; what is left is the tweens' own arrays and work.
void BM_TweenPassCachedTargets(benchmark::State& state) {
    RunTweenPass(state, static_cast<int>(state.range(0)), 1000);
}
BENCHMARK(BM_TweenPassCachedTargets)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The floor under the pass: no tween at all, only what any pass must do for each tween, reach its
// object through a handle and write its position (with the same fetching ahead as the pass, which
// fetches nothing below 16,384 tweens). What the pass costs above this is the tweens' own work.
void BM_TargetWritesOnly(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Scene scene(count);
    std::vector<Ref<SceneObject>> targets(scene.objects.begin(), scene.objects.end());
    std::vector<vec3> values(targets.size(), vec3(1.0f, 2.0f, 3.0f));
    constexpr std::size_t kAhead = 24;
    const bool fetch = count >= 16384;
    for (auto _ : state) {
        const std::size_t n = targets.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (fetch && i + kAhead < n) {
                const SceneObject* ahead = scene.objects[i + kAhead];
                __builtin_prefetch(targets[i + kAhead].GetAnchor(), 1);
                __builtin_prefetch(ahead, 1);
            }
            SceneObject* o = targets[i].Get();
            if (!o) continue;
            if (o->Parent())
                o->SetPosition(values[i]);
            else
                o->SetLocalPosition(values[i]);
        }
        benchmark::ClobberMemory();
    }
    state.counters["per_tween"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_TargetWritesOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Below the floor: the memory alone, without objects or handles. One 8-byte write in every 384
// bytes (the objects' spacing in their pool), in order, over as many steps as there are tweens:
// one first line of an object each, read in and written back.
void BM_LineWritesOnly(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    constexpr std::size_t kStride = 384 / sizeof(std::uint64_t);
    std::vector<std::uint64_t> memory(count * kStride, 1);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i)
            memory[i * kStride] += 1;
        benchmark::ClobberMemory();
    }
    state.counters["per_tween"] = benchmark::Counter(static_cast<double>(count),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_LineWritesOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// tweeny keeps its easing per point behind a std::function and knows nothing of targets; the loop
// below adds what ours does: the handle to the object, the write, and turning round at each end.
using Tweeny = tweeny::tween<float, float, float>;

Tweeny MakeTweeny(const vec3& from, const vec3& to, std::uint32_t milliseconds, int kind) {
    Tweeny t = tweeny::from(from.x, from.y, from.z).to(to.x, to.y, to.z).during(milliseconds);
    switch (kind) {
    case 0: t.via(tweeny::easing::linear); break;
    case 1: t.via(tweeny::easing::quadraticOut); break;
    case 2: t.via(tweeny::easing::quadraticInOut); break;
    case 3: t.via(tweeny::easing::cubicOut); break;
    case 4: t.via(tweeny::easing::sinusoidalInOut); break;
    case 5: t.via(tweeny::easing::backOut); break;
    case 6: t.via(tweeny::easing::bounceIn); break;
    default: t.via(tweeny::easing::circularInOut); break;
    }
    return t;
}

void BM_TweenyPass(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Scene scene(count);
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::uint32_t> duration(500, 3000);
    std::uniform_int_distribution<int> ease(0, kEaseKinds - 1);
    std::uniform_real_distribution<float> phase(0.0f, 1.0f);
    struct Entry {
        Ref<SceneObject> target;
        Tweeny tween;
    };
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (SceneObject* o : scene.objects) {
        Entry e{Ref<SceneObject>(o), MakeTweeny(o->Position(), RandomPoint(rng), duration(rng), ease(rng))};
        e.tween.seek(phase(rng));
        entries.push_back(std::move(e));
    }
    constexpr std::int32_t kStepMs = 17;

    for (auto _ : state) {
        for (Entry& e : entries) {
            SceneObject* o = e.target.Get();
            if (!o) continue;
            const auto& v = e.tween.step(kStepMs);
            o->SetPosition(vec3(v[0], v[1], v[2]));
            const float p = e.tween.progress();
            if (p >= 1.0f)
                e.tween.backward();
            else if (p <= 0.0f)
                e.tween.forward();
        }
    }

    state.counters["per_tween"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate |
                                                                benchmark::Counter::kInvert);
}
BENCHMARK(BM_TweenyPass)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

constexpr int kBatch = 1000;

void BM_TweenCreate(benchmark::State& state) {
    Scene scene(kBatch);
    TweenManager& tweens = scene.world->Tweens();
    std::mt19937 rng(3);
    std::vector<vec3> ends;
    for (int i = 0; i < kBatch; ++i)
        ends.push_back(RandomPoint(rng));
    // One pass at the size the batches reach, so that the arrays have their room.
    for (int i = 0; i < kBatch; ++i)
        tweens.Position(*scene.objects[static_cast<std::size_t>(i)], ends[0], 1.0f);
    for (SceneObject* o : scene.objects)
        tweens.Kill(*o);
    tweens.Advance(kFrame);

    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            const auto k = static_cast<std::size_t>(i);
            Tween t = tweens.Position(*scene.objects[k], ends[k], 0.4f).SetEase(kEases[i % kEaseKinds]);
            benchmark::DoNotOptimize(t);
        }
        state.PauseTiming();
        for (SceneObject* o : scene.objects)
            tweens.Kill(*o);
        tweens.Advance(kFrame);
        state.ResumeTiming();
    }

    state.counters["per_tween"] = benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_TweenCreate)->Unit(benchmark::kMicrosecond);

void BM_TweenyCreate(benchmark::State& state) {
    std::mt19937 rng(3);
    std::vector<vec3> ends;
    for (int i = 0; i < kBatch; ++i)
        ends.push_back(RandomPoint(rng));
    std::vector<Tweeny> made;
    made.reserve(kBatch);

    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            const auto k = static_cast<std::size_t>(i);
            made.push_back(MakeTweeny(vec3(0.0f), ends[k], 400, i % kEaseKinds));
        }
        benchmark::DoNotOptimize(made.data());
        state.PauseTiming();
        made.clear();
        state.ResumeTiming();
    }

    state.counters["per_tween"] = benchmark::Counter(kBatch, benchmark::Counter::kIsIterationInvariantRate |
                                                                 benchmark::Counter::kInvert);
}
BENCHMARK(BM_TweenyCreate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
