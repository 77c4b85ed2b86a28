#pragma once

#include "engine/core/Ref.h"

#include <cstdint>
#include <vector>

namespace engine {

class Camera;
class World;

// The world's cameras as they activate and deactivate, so that finding the main camera never walks
// the scene (the layout asks for it every frame), and the order in which virtual cameras became
// active, which decides ties of priority whether or not a brain was there to see it.
class CameraRegistry {
public:
    void Add(Camera& camera);
    void Remove(Camera& camera);

    // The first active, enabled camera marked isMain, roots in order, each depth-first; see
    // Camera::Main. With one such camera (the usual case) this reads only the registered cameras.
    Camera* Main(World& world);

    // A stamp that grows with every call: virtual cameras take one as they activate.
    std::uint64_t NextActivation() { return ++activations_; }

private:
    std::vector<Ref<Camera>> cameras_; // active and enabled ones, in activation order
    std::vector<Camera*> scratch_;     // for the rare tie of several main cameras
    std::uint64_t activations_ = 0;
};

} // namespace engine
