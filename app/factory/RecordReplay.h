#pragma once

#include <cstdint>

#include "InputRecording.h"
#include "Options.h"

namespace engine {
class ProgressStore;
class World;
}  // namespace engine

class InputRouter;

// --record and --replay in one run's life. Each step answers 0, or an exit status after printing why.
class RecordReplay {
public:
    // Before the save opens: a replay reads its recording and takes the run's seed, scene list, start
    // (fresh or not) and length from it, and runs headless.
    int Prepare(Options& options);
    // Once the save is open (and emptied for a fresh start): its digest is the run's starting point,
    // written into a recording, and for a replay it must be the one the recording began from.
    int SaveOpened(const Options& options, const engine::ProgressStore& store);
    // Once the scene list is loaded: a replay checks it against the recording's and feeds its input
    // through the router; a recording starts listening to the router.
    int Start(const Options& options, const engine::World& world, InputRouter& router);
    float FrameTime(float otherwise) const { return replaying_ ? replay_.Header().frameTime : otherwise; }
    // After the last frame, the save flushed: prints the final save's digest, finishes a recording,
    // and has a replay say whether it reached what the recording did (3 when it did not).
    int Finish(const Options& options, engine::World& world);

private:
    bool replaying_ = false;
    InputReplay replay_;
    InputRecorder recorder_;
    std::uint64_t startDigest_ = 0;
};
