#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/AudioEvents.h"

namespace engine {
class World;
}

// The recording audio sink of a headless run: each sound the game asked for, as one JSON line
// {"frame": N, "cue": "pickup", "pitch": 1.0, "volume": 1.0}, so a test hears what a player would.
class AudioLog {
public:
    bool Open(const std::string& path, std::string& error);
    // Writes the requests of the frame just stepped.
    void AfterFrame(engine::World& world);
    bool Good() const { return !out_.is_open() || out_.good(); }

private:
    std::ofstream out_;
    std::vector<engine::SoundRequest> pending_;
};
