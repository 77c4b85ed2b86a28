// An idle frame of the factory, loaded as the game loads it: every system's per-frame cost with
// nothing happening but the scene's own life (a player standing still, machines waiting). The
// factory will hold thousands of objects, so an idle frame should cost little and allocate nothing.
//
// Run: cmake --preset release && cmake --build --preset release --target idle_frame_bench &&
//      ./build/release/bench/idle_frame_bench
// "allocations" is the number of calls of operator new in one frame (after the scene has settled),
// counted by the replacement below, which only this benchmark's binary carries. With
// IDLE_FRAME_TRACE=1 it prints where the allocations of one idle frame come from.

#include "ShippedWorld.h"
#include "engine/core/World.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/LoadError.h"
#include "engine/data/SceneFiles.h"
#include "engine/data/AssetCache.h"
#include "engine/store/SqliteStore.h"
#include "game/GameTypes.h"
#include "game/core/Events.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <execinfo.h>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<std::uint64_t> gAllocations{0};
bool gTrace = false;
bool gInTrace = false;

void NoteAllocation(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (!gTrace || gInTrace) return;
    gInTrace = true; // backtrace may allocate on its first call
    void* frames[24];
    const int n = backtrace(frames, 24);
    std::fprintf(stderr, "--- allocation of %zu bytes\n", size);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    gInTrace = false;
}

void* Allocate(std::size_t size) {
    NoteAllocation(size);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
    NoteAllocation(size);
    const auto a = static_cast<std::size_t>(align);
    const std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded ? rounded : a)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The factory as the game starts it: the scene list, every scene checked, the save in a fresh
// file, the first scene loaded, the window at its default size.
struct Factory {
    std::filesystem::path dir;
    std::unique_ptr<engine::World> world;

    Factory() {
        char pattern[] = "/tmp/idle-frame-XXXXXX";
        if (mkdtemp(pattern)) dir = pattern;
        std::string message;
        engine::WorldOptions options;
        options.store = engine::SqliteStore::Open((dir / "progress.db").string(), &message);
        world = bench_support::ShippedWorld(std::move(options));
        Events::Clear();
        world->scenes.LoadScene(0);
        // Long enough for the scene to settle: first frames, start-up routines, the camera's blend.
        for (int i = 0; i < 600; ++i) world->Step(kFrame);
    }
    ~Factory() {
        world.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_WorkshopIdleFrame(benchmark::State& state) {
    Factory factory;
    engine::World& world = *factory.world;
    std::uint64_t allocations = 0;
    std::uint64_t frames = 0;
    for (auto _ : state) {
        const std::uint64_t before = gAllocations.load(std::memory_order_relaxed);
        world.Step(kFrame);
        allocations += gAllocations.load(std::memory_order_relaxed) - before;
        ++frames;
    }
    state.counters["objects"] = static_cast<double>(world.ObjectCount());
    state.counters["allocations"] = static_cast<double>(allocations) / static_cast<double>(frames);
}
BENCHMARK(BM_WorkshopIdleFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (const char* trace = std::getenv("IDLE_FRAME_TRACE"); trace && *trace == '1') {
        Factory factory;
        gTrace = true;
        factory.world->Step(kFrame);
        gTrace = false;
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
