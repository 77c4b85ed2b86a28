#pragma once

#include "engine/core/Component.h"
#include "engine/data/Fields.h"
#include "game/core/RotateAxis.h"

// Spins its object about one of its own axes at 30 x rotateSpeed degrees per second.
class RotateAround : public engine::Component {
public:
    float rotateSpeed = 0.0f;
    RotateAxis rotateAxis = RotateAxis::X;

    static void Describe(engine::Fields<RotateAround>& f);

    void OnPhysicsStep() override;
};
