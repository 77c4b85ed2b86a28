/*
 * Turns the owning object a little on each physics step about the one axis chosen in its data.
 */
#include "game/player/RotateAround.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

void RotateAround::Describe(engine::Fields<RotateAround>& f) {
    f.Field("rotateSpeed", &RotateAround::rotateSpeed)
        .Field("rotateAxis", &RotateAround::rotateAxis)
        .EnumNames(RotateAxisNames());
}

void RotateAround::OnPhysicsStep() {
    // With rotateSpeed 2 and a step of 0.02 s this gives 1.2 degrees.
    const float degrees = GetWorld().time.deltaTime * 30.0f * rotateSpeed;
    const int axis = static_cast<int>(rotateAxis);
    // An axis number from data beyond Z names no axis.
    if (axis < 0 || axis > 2) return;
    engine::vec3 euler(0.0f);
    euler[axis] = degrees;
    Owner().Rotate(euler);
}
