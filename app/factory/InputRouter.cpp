/*
 * Gathers each step's input from window and sources, applies it, then records it under the coming
 * frame's number.
 */
#include "InputRouter.h"

#include "InputRecording.h"

#include "engine/core/World.h"

void InputRouter::BeforeStep(engine::World& world) {
    frame_.state = world.input;
    frame_.clicks.clear();
    for (const auto& source : sources_) source(world, frame_);
    ApplyFrameInput(world, frame_, messages);
    if (recorder_) recorder_->Frame(static_cast<long>(world.time.frameCount) + 1, frame_);
}
