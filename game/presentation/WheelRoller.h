#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "game/core/RotateAxis.h"

#include <vector>

// Turns a vehicle's wheels by the distance the vehicle has moved, as wheels rolling on the floor
// without slipping: each frame, after everything has moved, the object's travel across the floor
// turns every listed wheel about its own `axle` by travel / radius. Driving backwards turns them
// back; a move about the wheel's axle's direction (sideways) turns nothing. A jump of more than
// kTeleportDistance in one frame (placed, loaded) is not a drive.
class WheelRoller : public engine::Component {
public:
    static constexpr float kTeleportDistance = 5.0f;

    std::vector<engine::Ref<engine::SceneObject>> wheels;
    float radius = 0.35f; // metres, in the world
    RotateAxis axle = RotateAxis::Y; // of each wheel, in its own axes
    float rolled = 0.0f; // metres driven since the scene was built, signed along the wheels' way

    static void Describe(engine::Fields<WheelRoller>& f);

    void OnActivate() override;
    void OnAfterFrame() override;

private:
    bool placed_ = false;
    engine::vec3 last_{0.0f};
};
