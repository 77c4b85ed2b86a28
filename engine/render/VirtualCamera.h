#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

#include <cstdint>

namespace engine {

class SceneObject;

// Where a camera would be and what it would see.
struct CameraState {
    vec3 position{0.0f};
    quat rotation = kIdentityRotation;
    float fieldOfView = 60.0f;
};

// A candidate view for the main camera. Of the active, enabled virtual cameras the one with the
// highest priority is live (a tie goes to the one that became active last, whether before or after
// the brain itself); the camera brain moves
// the main camera to it. With a follow target it stands at the target's position plus
// followOffset (world axes), otherwise at its own object; with a look-at target it faces that
// target's position, otherwise it keeps its own object's rotation.
class VirtualCamera : public Component {
public:
    int priority = 10;
    Ref<SceneObject> follow;
    vec3 followOffset{0.0f};
    Ref<SceneObject> lookAt;
    float fieldOfView = 60.0f;

    static void Describe(Fields<VirtualCamera>& f);

    int Priority() const { return priority; }
    void SetPriority(int p) { priority = p; }
    CameraState State() const;
    std::uint64_t ActivationOrder() const { return activation_; }

protected:
    void OnActivate() override;

private:
    friend class CameraBrain;
    std::uint64_t activation_ = 0;
};

} // namespace engine
