#include "GameRun.h"

#include "AudioLog.h"
#include "HeadlessReport.h"
#include "game/checks/InvariantWatch.h"
#include "ScriptedInput.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/autopilot/Autopilot.h"
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/SceneFiles.h"
#include "engine/data/WorldDump.h"
#include "engine/data/WorldHash.h"
#include "engine/store/SqliteStore.h"
#include "game/core/Events.h"
#include "game/GameTypes.h"
#include "platform/sdl/Window.h"

namespace {

std::atomic<bool> stopRequested{false};

void OnStopSignal(int) { stopRequested.store(true); }

constexpr float kFrameTime = 1.0f / 60.0f;

long FramesToRun(const Options& options) {
    if (options.frames) return *options.frames;
    if (options.seconds) return static_cast<long>(*options.seconds * 60.0 + 0.5);
    return -1;  // until stopped
}

}  // namespace

int RunGame(const Options& options) {
    engine::RegisterEngineTypes();
    RegisterGameTypes();

    std::string message;
    auto store = engine::SqliteStore::Open(options.savePath, &message);
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    if (!store) return 1;
    store->SetLog([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    if (options.fresh) {
        // Every key goes, in one commit: the run starts as on a new device.
        std::vector<std::string> keys = store->Keys();
        for (const auto& k : keys) store->DeleteKey(k);
        store->Commit();
    }

    engine::WorldOptions worldOptions;
    worldOptions.seed = options.seed;
    worldOptions.store = std::move(store);
    engine::World world(std::move(worldOptions));
    world.Assets().SetDataRoot(options.dataDir);

    // Every scene is checked before the first frame: a broken data file stops the start with the
    // whole list of problems rather than half-way through a run.
    std::vector<engine::LoadError> errors;
    if (engine::LoadSceneList(world, options.scenesFile, errors))
        for (const auto& entry : world.scenes.List()) engine::CheckScene(world, entry.name, errors);
    if (!errors.empty()) {
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.ToString().c_str());
        std::fprintf(stderr, "factory: the data has %zu problem(s); not starting\n", errors.size());
        return 1;
    }

    ScriptedInput input;
    autopilot::Autopilot pilot;
    // Scripted input first, then the autopilot's, both as a person's input would arrive.
    auto applyInput = [&] {
        input.Apply(world);
        if (options.autoplay) autopilot::ApplyInput(world, pilot.Decide(world), &input.messages);
    };
    if (!options.inputFile.empty()) {
        std::string error;
        if (!input.Load(options.inputFile, error)) {
            std::fprintf(stderr, "factory: %s\n", error.c_str());
            return 2;
        }
    }

    AudioLog audioLog;
    if (!options.audioLogFile.empty()) {
        std::string error;
        if (!audioLog.Open(options.audioLogFile, error)) {
            std::fprintf(stderr, "factory: %s\n", error.c_str());
            return 2;
        }
    }

    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    // The global actions outlive worlds; a run starts with none of an earlier one's listeners.
    Events::Clear();
    HeadlessReport report;
    report.Attach(world);
    world.scenes.LoadScene(0);
    const long frames = FramesToRun(options);
    if (!options.headless && (options.window || !options.screenshotFile.empty() || platform::DisplayAvailable())) {
        if (options.checkInvariants) {
            std::fprintf(stderr, "factory: --check-invariants needs a headless run (add --headless)\n");
            return 2;
        }
        platform::WindowOptions window;
        window.frames = frames;
        window.screenshotFile = options.screenshotFile;
        window.dataDir = options.dataDir;
        window.quiet = options.quiet;
        window.beforeStep = applyInput;
        window.stopRequested = [] { return stopRequested.load(); };
        if (options.reportStart)
            window.afterFirstFrame = [start = options.startTime] {
                const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - start;
                std::fprintf(stderr, "factory: first frame presented %.1f ms after start\n", ms.count());
            };
        if (const int status = platform::RunWindowed(world, window); status != 0) return status;
    } else {
        InvariantWatch watch(frames);
        for (long frame = 0; (frames < 0 || frame < frames) && !stopRequested.load(); ++frame) {
            applyInput();
            world.Step(kFrameTime);
            audioLog.AfterFrame(world);
            if (!options.quiet) report.AfterFrame(world);
            if (options.checkInvariants && !watch.AfterFrame(world)) break;
        }
        if (options.checkInvariants) {
            const bool sound = watch.Failure().empty() && watch.Finish();
            std::fprintf(stderr, "factory: %s\n", watch.Summary().c_str());
            if (!sound) {
                std::fprintf(stderr, "factory: invariant broken: %s\n", watch.Failure().c_str());
                world.Store().Flush();
                return 3;
            }
        }
    }
    for (const auto& m : input.messages) std::fprintf(stderr, "factory: input: %s\n", m.c_str());
    world.Store().Flush();
    if (!options.dumpWorldFile.empty()) {
        std::ofstream out(options.dumpWorldFile);
        out << engine::DumpWorldJson(world) << "\n";
        if (!out) {
            std::fprintf(stderr, "factory: cannot write %s\n", options.dumpWorldFile.c_str());
            return 1;
        }
    }
    if (options.printHash) std::printf("hash %s\n", engine::HashText(engine::HashWorld(world)).c_str());
    if (!options.quiet)
        std::printf("stopped after %llu frames\n", static_cast<unsigned long long>(world.time.frameCount));
    return 0;
}
