#pragma once

#include <string>

namespace engine {
class World;
}

// What a player would see change, as plain lines for a headless run: the money and level
// labels, the end of the loading screen, scene loads.
class HeadlessReport {
public:
    void Attach(engine::World& world);
    // Prints the lines of the frame just stepped.
    void AfterFrame(engine::World& world);

private:
    void Line(const engine::World& world, const std::string& what);

    std::string money_;
    std::string level_;
    bool loading_ = true;
    bool sawManager_ = false;
    int loadedScene_ = -1;
};
