/*
 * Ties recording and replaying into a run, through four calls in a fixed order: Prepare before the
 * options are used, SaveOpened once the store is open, Start once the scene list is known, and
 * Finish after the last frame. Each answers 0 to go on or an exit status: 2 when the run must not
 * start, 1 when the recording could not be finished, 3 when a replay ended differently. Prepare
 * decides whether this is a replay, and SaveOpened takes the digest that Start puts into a new
 * recording's header.
 */
#include "RecordReplay.h"

#include <cstdio>
#include <string>

#include "InputRouter.h"

#include "engine/core/World.h"
#include "engine/data/LoadError.h"
#include "engine/data/WorldHash.h"
#include "engine/store/StoreDigest.h"

namespace {

std::string Names(const std::vector<std::string>& names) {
    std::string s = "[";
    for (std::size_t i = 0; i < names.size(); ++i) s += (i ? ", " : "") + engine::PrintableText(names[i]);
    return s + "]";
}

}  // namespace

int RecordReplay::Prepare(Options& options) {
    if (!options.recordFile.empty() || !options.replayFile.empty()) options.printHash = true;
    if (options.replayFile.empty()) return 0;
    std::string error;
    if (!replay_.Load(options.replayFile, error)) {
        std::fprintf(stderr, "factory: %s\n", error.c_str());
        return 2;
    }
    if (replay_.Frames() == 0) {
        std::fprintf(stderr, "factory: %s holds no frame to replay\n", engine::PrintableText(options.replayFile).c_str());
        return 2;
    }
    if (!replay_.End())
        std::fprintf(stderr, "factory: %s has no end line (the recording run was cut short); replaying its %ld frames\n",
                     engine::PrintableText(options.replayFile).c_str(), replay_.Frames());
    const RecordingHeader& h = replay_.Header();
    // The recording's values replace those from the command line, since a different seed, scene
    // list or starting save would lead to another run.
    options.seed = h.seed;
    options.scenesFile = h.scenesFile;
    options.fresh = h.fresh;
    options.headless = true;
    options.frames = replay_.Frames();
    // Any time limit is dropped, so that the frame count alone sets the length.
    options.seconds.reset();
    replaying_ = true;
    return 0;
}

int RecordReplay::SaveOpened(const Options& options, const engine::ProgressStore& store) {
    // Must be taken before the game changes the save, and is needed for a plain recording as well
    // as for the check below.
    startDigest_ = engine::StoreDigest(store);
    if (!replaying_ || startDigest_ == replay_.Header().saveDigest) return 0;
    std::fprintf(stderr,
                 "factory: the save %s (digest %s) is not the one the recording %s began from (digest %s); replay "
                 "on a copy of that save\n",
                 engine::PrintableText(options.savePath).c_str(), engine::HashText(startDigest_).c_str(),
                 engine::PrintableText(options.replayFile).c_str(), engine::HashText(replay_.Header().saveDigest).c_str());
    return 2;
}

int RecordReplay::Start(const Options& options, const engine::World& world, InputRouter& router) {
    std::vector<std::string> scenes;
    for (const auto& entry : world.scenes.List()) scenes.push_back(entry.name);
    if (replaying_) {
        // The order of the scenes has to match too, not just the names.
        if (scenes != replay_.Header().sceneList) {
            std::fprintf(stderr, "factory: the recording %s was made with the scenes %s; this data has %s\n",
                         engine::PrintableText(options.replayFile).c_str(), Names(replay_.Header().sceneList).c_str(),
                         Names(scenes).c_str());
            return 2;
        }
        // The source keeps this object's address, so it must outlive the router's use. The number
        // is counted as the router counts it for the recorder: with frameCount at 0 it asks for
        // frame 1.
        router.AddSource([this](engine::World& w, FrameInput& input) {
            replay_.Fill(static_cast<long>(w.time.frameCount) + 1, input);
        });
    }
    // Not an alternative to replaying: both can run at once, and the new header then carries the
    // values Prepare took from the old one.
    if (!options.recordFile.empty()) {
        RecordingHeader header;
        header.seed = options.seed;
        header.scenesFile = options.scenesFile;
        header.sceneList = scenes;
        header.frameTime = FrameTime(1.0f / 60.0f);
        header.fresh = options.fresh;
        header.saveDigest = startDigest_;
        std::string error;
        if (!recorder_.Open(options.recordFile, header, error)) {
            std::fprintf(stderr, "factory: %s\n", error.c_str());
            return 2;
        }
        // The router only borrows the recorder, and gets it after Open has succeeded.
        router.SetRecorder(&recorder_);
    }
    return 0;
}

int RecordReplay::Finish(const Options& options, engine::World& world) {
    if (options.recordFile.empty() && !replaying_) return 0;
    RecordingEnd end;
    end.frames = static_cast<long>(world.time.frameCount);
    end.saveDigest = engine::StoreDigest(world.Store());
    end.hash = engine::HashWorld(world);
    std::printf("save digest %s\n", engine::HashText(end.saveDigest).c_str());
    // Pushes the digest out before any message goes to stderr.
    std::fflush(stdout);
    if (!options.recordFile.empty()) {
        std::string error;
        if (!recorder_.Finish(end, error)) {
            std::fprintf(stderr, "factory: %s\n", error.c_str());
            return 1;
        }
    }
    // A recording that was cut short has nothing to compare with, so its replay ends with 0.
    if (!replaying_ || !replay_.End()) return 0;
    const RecordingEnd& want = *replay_.End();
    std::string differs;
    // All differences are collected before reporting. Each part starts with a space and ends with
    // a semicolon, such as " after 598 frames, not 600;".
    if (end.frames != want.frames)
        differs += " after " + std::to_string(end.frames) + " frames, not " + std::to_string(want.frames) + ";";
    if (end.saveDigest != want.saveDigest)
        differs += " save digest " + engine::HashText(end.saveDigest) + ", the recording's " + engine::HashText(want.saveDigest) + ";";
    if (end.hash != want.hash)
        differs += " hash " + engine::HashText(end.hash) + ", the recording's " + engine::HashText(want.hash) + ";";
    if (differs.empty()) {
        if (!options.quiet) std::printf("replay matches the recording\n");
        return 0;
    }
    // Removes the last semicolon; differs is not empty here.
    differs.pop_back();
    std::fprintf(stderr, "factory: the replay did not reach what the recording did:%s\n", differs.c_str());
    return 3;
}
