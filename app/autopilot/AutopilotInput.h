#pragma once

#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {
class World;
}

namespace autopilot {

// What a player does in one frame: the joystick's two axes (-1..1, horizontal then vertical) and
// the buttons it taps, by object path.
struct AutopilotInput {
    engine::vec2 joystick{0.0f};
    std::vector<std::string> clicks;
};

// Applies one frame's input as a person's would arrive: the joystick into world.input.joystick,
// each click through the UI, which reaches only an active, interactable button. A click that finds
// no such button adds a line to `messages` (when given) and does nothing else.
void ApplyInput(engine::World& world, const AutopilotInput& input, std::vector<std::string>* messages = nullptr);

}  // namespace autopilot
