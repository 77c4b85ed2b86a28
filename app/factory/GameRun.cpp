#include "GameRun.h"

#include "AudioLog.h"
#include "HeadlessReport.h"
#include "InputRouter.h"
#include "RecordReplay.h"
#include "game/checks/InvariantWatch.h"
#include "ScriptedInput.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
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
#include "engine/render/VirtualCamera.h"
#include "engine/store/SqliteStore.h"
#include "engine/store/StoreDigest.h"
#include "game/core/Events.h"
#include "game/GameTypes.h"
#include "platform/sdl/Window.h"

namespace {

std::atomic<bool> stopRequested{false};

void OnStopSignal(int) { stopRequested.store(true); }

constexpr float kFrameTime = 1.0f / 60.0f;

// One line per event, each a single write() so that a reader sees whole lines even when this process
// is killed mid-frame: "open F D" for the save as opened, "begin F D" just before frame F of the save
// is written with contents of digest D, "done F" once it is durable.
void CommitLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        std::fprintf(stderr, "factory: cannot write the commit log (%s)\n", std::strerror(errno));
        std::_Exit(3);
    }
}

void WatchCommits(engine::SqliteStore& store, int fd) {
    auto hex = [](std::uint64_t digest) {
        char text[24];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
        return std::string(text);
    };
    CommitLine(fd, "open " + std::to_string(store.LastCommittedFrame()) + " " + hex(engine::StoreDigest(store)));
    store.SetCommitWatch([&store, fd, hex](std::int64_t frame, bool done) {
        if (done) CommitLine(fd, "done " + std::to_string(frame));
        else CommitLine(fd, "begin " + std::to_string(frame) + " " + hex(engine::StoreDigest(store)));
    });
}

long FramesToRun(const Options& options) {
    if (options.frames) return *options.frames;
    if (options.seconds) return static_cast<long>(*options.seconds * 60.0 + 0.5);
    return -1;  // until stopped
}

}  // namespace

int RunGame(const Options& given) {
    Options options = given;
    RecordReplay recordReplay;
    if (const int status = recordReplay.Prepare(options); status != 0) return status;
    engine::RegisterEngineTypes();
    RegisterGameTypes();

    std::string message;
    auto store = engine::SqliteStore::Open(options.savePath, &message);
    if (!message.empty()) std::fprintf(stderr, "%s\n", message.c_str());
    if (!store) return 1;
    store->SetLog([](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
    if (options.commitLogFd >= 0) WatchCommits(*store, options.commitLogFd);
    if (options.fresh) {
        // Every key goes, in one commit: the run starts as on a new device.
        std::vector<std::string> keys = store->Keys();
        for (const auto& k : keys) store->DeleteKey(k);
        store->Commit();
    }
    if (const int status = recordReplay.SaveOpened(options, *store); status != 0) return status;

    engine::WorldOptions worldOptions;
    worldOptions.seed = options.seed;
    worldOptions.store = std::move(store);
    engine::World world(std::move(worldOptions));
    world.Assets().SetDataRoot(options.dataDir);

    ScriptedInput input;
    autopilot::Autopilot pilot;
    AudioLog audioLog;
    InputRouter router;
    HeadlessReport report;
    // Everything the world needs before its first frame. A window opens meanwhile (see
    // whileOpening below): the data is read and checked while SDL and the GL context come up.
    auto prepare = [&]() -> int {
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

        if (!options.inputFile.empty()) {
            std::string error;
            if (!input.Load(options.inputFile, error)) {
                std::fprintf(stderr, "factory: %s\n", error.c_str());
                return 2;
            }
        }

        if (!options.audioLogFile.empty()) {
            std::string error;
            if (!audioLog.Open(options.audioLogFile, error)) {
                std::fprintf(stderr, "factory: %s\n", error.c_str());
                return 2;
            }
        }

        // Scripted input first, then the autopilot's, both as a person's input would arrive.
        router.AddSource([&](engine::World& w, FrameInput& in) { input.Fill(static_cast<long>(w.time.frameCount) + 1, in); });
        if (options.autoplay)
            router.AddSource([&](engine::World& w, FrameInput& in) {
                const std::size_t deadEnds = pilot.DeadEnds().size();
                const autopilot::AutopilotInput decided = pilot.Decide(w);
                if (pilot.DeadEnds().size() > deadEnds && !options.quiet)
                    std::printf("[%7.2f s] dead-end %.2f\n", w.time.time, pilot.DeadEnds().back());
                in.state.joystick = glm::clamp(decided.joystick, engine::vec2(-1.0f), engine::vec2(1.0f));
                in.clicks.insert(in.clicks.end(), decided.clicks.begin(), decided.clicks.end());
            });
        if (const int status = recordReplay.Start(options, world, router); status != 0) return status;

        std::signal(SIGINT, OnStopSignal);
        std::signal(SIGTERM, OnStopSignal);

        // The global actions outlive worlds; a run starts with none of an earlier one's listeners.
        Events::Clear();
        report.Attach(world);
        world.scenes.LoadScene(0);
        return 0;
    };
    const long frames = FramesToRun(options);
    const bool windowed =
        !options.headless && (options.window || !options.screenshotFile.empty() || platform::DisplayAvailable());
    if (!windowed)
        if (const int status = prepare(); status != 0) return status;
    if (windowed) {
        if (options.checkInvariants) {
            std::fprintf(stderr, "factory: --check-invariants needs a headless run (add --headless)\n");
            return 2;
        }
        platform::WindowOptions window;
        window.whileOpening = prepare;
        window.frames = frames;
        window.screenshotFile = options.screenshotFile;
        window.dataDir = options.dataDir;
        window.quiet = options.quiet;
        // Each follow camera, once it is there, is moved out along its offset (the scene is loaded
        // by the loader scene, some frames in); the ones already moved are kept by handle.
        std::vector<engine::Ref<engine::VirtualCamera>> movedOut;
        long fastForward = static_cast<long>(options.fastForwardSeconds * 60.0 + 0.5);
        window.beforeStep = [&] {
            // Played as the headless run plays, before the first frame is drawn: the floor as it
            // stands after that much play (a save keeps purchases, not the cars and queues).
            for (; fastForward > 0 && !stopRequested.load(); --fastForward) {
                router.BeforeStep(world);
                world.Step(kFrameTime);
            }
            if (options.cameraDistance != 1.0f)
                world.ForEachOfExactType(engine::TypeOf<engine::VirtualCamera>(), [&](engine::Component& c) {
                    auto& camera = static_cast<engine::VirtualCamera&>(c);
                    for (const auto& done : movedOut)
                        if (done.Get() == &camera) return;
                    camera.followOffset *= options.cameraDistance;
                    movedOut.emplace_back(camera);
                });
            router.BeforeStep(world);
        };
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
            router.BeforeStep(world);
            world.Step(recordReplay.FrameTime(kFrameTime));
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
    for (const auto& m : router.messages) std::fprintf(stderr, "factory: input: %s\n", m.c_str());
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
    if (options.printVisibleHash)
        std::printf("visible hash %s\n", engine::HashText(engine::HashVisibleWorld(world)).c_str());
    if (const int status = recordReplay.Finish(options, world); status != 0) return status;
    if (!options.quiet)
        std::printf("stopped after %llu frames\n", static_cast<unsigned long long>(world.time.frameCount));
    return 0;
}
