#pragma once

namespace engine {

class World;

class AnimationSystem {
public:
    explicit AnimationSystem(World& world) : world_(world) {}
    void Update(float) {}

private:
    [[maybe_unused]] World& world_;
};

}  // namespace engine
