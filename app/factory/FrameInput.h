#pragma once

#include <string>
#include <vector>

#include "engine/core/Input.h"

namespace engine {
class World;
}

// Everything the game receives in one frame, whichever source it came from (the window, a script,
// the autopilot, a replay): the engine's input state and the buttons clicked by path.
struct FrameInput {
    engine::InputState state;
    std::vector<std::string> clicks;
};

// Writes the frame's input into the world and clicks its buttons as a pointer's click would (an
// active, interactable button only). A click that finds no button adds a line to `messages`.
void ApplyFrameInput(engine::World& world, const FrameInput& input, std::vector<std::string>& messages);
