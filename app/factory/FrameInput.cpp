/*
 * Replaces the world's input state, then handles the clicks in order, looking up each path at its
 * turn.
 */
#include "FrameInput.h"

#include "engine/core/World.h"
#include "engine/data/LoadError.h"
#include "engine/ui/UISystem.h"

void ApplyFrameInput(engine::World& world, const FrameInput& input, std::vector<std::string>& messages) {
    world.input = input.state;
    for (const auto& path : input.clicks) {
        engine::SceneObject* target = world.FindObject(path);
        // The step has not run yet, so the coming frame is frameCount + 1.
        if (!target || !world.UI().ClickButton(*target))
            messages.push_back("frame " + std::to_string(world.time.frameCount + 1) +
                               ": no active, interactable button at \"" + engine::PrintableText(path) + "\"");
    }
}
