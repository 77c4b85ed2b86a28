/*
 * Puts one frame's input into the world, with each joystick axis clamped to -1..1 first and the
 * clicks then made in their order.
 */
#include "app/autopilot/AutopilotInput.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/data/LoadError.h"
#include "engine/ui/UISystem.h"

namespace autopilot {

void ApplyInput(engine::World& world, const AutopilotInput& input, std::vector<std::string>* messages) {
    world.input.joystick =
        engine::vec2(std::clamp(input.joystick.x, -1.0f, 1.0f), std::clamp(input.joystick.y, -1.0f, 1.0f));
    for (const std::string& path : input.clicks) {
        engine::SceneObject* target = world.FindObject(path);
        // messages is tested last, so the click is still tried when the caller gave no list.
        if ((!target || !world.UI().ClickButton(*target)) && messages)
            messages->push_back("frame " + std::to_string(world.time.frameCount + 1) +
                                ": no active, interactable button at \"" + engine::PrintableText(path) + "\"");
    }
}

}  // namespace autopilot
