/*
 * Turns the sounds requested during a frame into JSON lines, in the order they were taken.
 */
#include "AudioLog.h"

#include <nlohmann/json.hpp>

#include "engine/core/World.h"

bool AudioLog::Open(const std::string& path, std::string& error) {
    out_.open(path, std::ios::trunc);
    if (!out_) {
        error = "cannot write the audio log " + path;
        return false;
    }
    return true;
}

void AudioLog::AfterFrame(engine::World& world) {
    // Without a successful Open nothing is taken, so the requests stay pending in the world.
    if (!out_.is_open()) return;
    engine::AudioEvents::Of(world).TakePending(pending_);
    for (const auto& r : pending_) {
        const nlohmann::json line{{"frame", r.frame}, {"cue", r.cue}, {"pitch", r.pitch}, {"volume", r.volume}};
        out_ << line.dump() << "\n";
    }
}
