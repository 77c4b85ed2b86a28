#pragma once

#include <functional>
#include <string>
#include <vector>

#include "FrameInput.h"

namespace engine {
class World;
}

class InputRecorder;

// The one way input reaches the game. Before each step the window's state (already in world.input,
// or what the last frame left there) passes through each source in the order they were added
// (scripted input, the autopilot, a replay), each free to change it or add clicks; the result goes
// into the world and to the recorder, so that a recording holds exactly what the game received.
class InputRouter {
public:
    using Source = std::function<void(engine::World&, FrameInput&)>;

    void AddSource(Source source) { sources_.push_back(std::move(source)); }
    void SetRecorder(InputRecorder* recorder) { recorder_ = recorder; }

    void BeforeStep(engine::World& world);

    std::vector<std::string> messages;  // clicks that found no button, for the run's output

private:
    std::vector<Source> sources_;
    InputRecorder* recorder_ = nullptr;
    FrameInput frame_;
};
