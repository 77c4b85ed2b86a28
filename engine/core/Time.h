#pragma once

#include <cstdint>

namespace engine {

// The world's clock. Headless runs and tests step it with a fixed frame time.
struct Time {
    static constexpr float kFixedStep = 0.02f;

    float deltaTime = 0.0f;         // this frame's time (the fixed step inside physics steps)
    float unscaledDeltaTime = 0.0f; // this frame's time, also inside physics steps
    double time = 0.0;              // frame times summed up to and including this frame
    std::uint64_t frameCount = 0;   // frames stepped so far, this one included
    float fixedDeltaTime = kFixedStep;
    bool inPhysicsStep = false;

    // Settings that the game makes and the front-end honours.
    int targetFrameRate = -1;  // -1: as fast as the display allows
    int vSyncCount = 1;
};

}  // namespace engine
