#pragma once

namespace engine {

class World;

class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world) : world_(world) {}
    void Step(float) {}

private:
    [[maybe_unused]] World& world_;
};

}  // namespace engine
