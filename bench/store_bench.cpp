// The frame thread's view of SqliteStore::Commit: the time of each commit, with checkpoints running
// meanwhile on the store's own thread. Frames follow each other with no pause, which is harsher than a game:
// every background checkpoint overlaps hundreds of commits instead of a few.

#include "engine/store/SqliteStore.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Keys a save holds but a frame leaves alone, so the table has the depth of a real one.
constexpr int kResidentKeys = 500;

fs::path MakeTempDir() {
    std::string pattern = (fs::temp_directory_path() / "store_bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return {};
    }
    return pattern;
}

double Percentile(const std::vector<double>& sorted, double fraction) {
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(index, sorted.size() - 1)];
}

void BM_FrameCommit(benchmark::State& state) {
    const int changedKeys = static_cast<int>(state.range(0));
    const fs::path dir = MakeTempDir();
    std::string message;
    auto store = engine::SqliteStore::Open((dir / "progress.db").string(), &message);
    if (!store) {
        state.SkipWithError(message.c_str());
        return;
    }

    for (int i = 0; i < kResidentKeys; ++i) {
        store->SetString("building." + std::to_string(i) + ".recipe", "iron-gear-" + std::to_string(i));
    }
    std::vector<std::string> keys;
    for (int i = 0; i < changedKeys; ++i) {
        keys.push_back("resource." + std::to_string(i) + ".amount");
    }
    store->Flush();

    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // Mixed types, as a frame of the game writes them; every value differs from the previous frame's.
        for (int i = 0; i < changedKeys; ++i) {
            if (i % 3 == 2) {
                store->SetFloat(keys[static_cast<std::size_t>(i)], static_cast<float>(frame) * 0.25f);
            } else {
                store->SetInt(keys[static_cast<std::size_t>(i)], frame + i);
            }
        }
        const auto start = std::chrono::steady_clock::now();
        store->Commit();
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
    }

    if (!store->LastError().empty()) {
        state.SkipWithError(store->LastError().c_str());
    }
    std::error_code ec;
    const auto walBytes = fs::file_size(dir / "progress.db-wal", ec);
    const auto checkpoints = store->CheckpointCount();
    store->Close();
    fs::remove_all(dir, ec);

    std::sort(micros.begin(), micros.end());
    state.counters["median_us"] = Percentile(micros, 0.5);
    state.counters["p99_us"] = Percentile(micros, 0.99);
    state.counters["max_us"] = micros.back();
    state.counters["checkpoints"] = static_cast<double>(checkpoints);
    state.counters["wal_MiB"] = static_cast<double>(ec ? 0 : walBytes) / (1024.0 * 1024.0);
}

BENCHMARK(BM_FrameCommit)
    ->ArgName("changed_keys")
    ->Arg(1)
    ->Arg(60)
    ->Iterations(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
