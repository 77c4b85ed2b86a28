#pragma once

namespace engine {

class World;

class NavigationSystem {
public:
    explicit NavigationSystem(World& world) : world_(world) {}
    void Update(float) {}
    // Called after a scene was loaded: rebuilds the walkable grid.
    void OnSceneLoaded() {}

private:
    [[maybe_unused]] World& world_;
};

}  // namespace engine
