#pragma once

#include <limits>
#include <string>
#include <vector>

#include "FrameInput.h"
#include "engine/core/Math.h"

namespace engine {
class World;
}

// Input read from a file of JSON lines, each applied at its frame (the first frame is 1):
//   {"frame": 30, "joystick": [0.0, 1.0]}     joystick values from that frame on
//   {"frame": 90, "click": "UI/Panel/Button"}  a click on the button at that object path
// Clicks reach a button only as a pointer's would: when it is active and interactable.
class ScriptedInput {
public:
    struct Event {
        long frame = 0;
        bool hasJoystick = false;
        engine::vec2 joystick{0.0f};
        std::string click;
        int line = 0;
    };

    // The last frame a line may name: frames are counted in a long.
    static constexpr long kLastFrame = std::numeric_limits<long>::max();

    // False with a message naming the line when the file cannot be read or a line is wrong
    // (unknown keys included).
    bool Load(const std::string& path, std::string& error);

    // Adds the events of `frame` (and any earlier ones not yet given) to the frame's input.
    void Fill(long frame, FrameInput& input);

    std::vector<std::string> messages;  // clamped joysticks, for the run's output

private:
    std::vector<Event> events_;
    std::size_t next_ = 0;
};
