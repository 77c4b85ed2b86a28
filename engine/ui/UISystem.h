#pragma once

namespace engine {

class World;

class UISystem {
public:
    explicit UISystem(World& world) : world_(world) {}
    void ProcessInput() {}

private:
    [[maybe_unused]] World& world_;
};

}  // namespace engine
