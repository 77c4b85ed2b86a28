#include "game/presentation/WheelRoller.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <cmath>

void WheelRoller::Describe(engine::Fields<WheelRoller>& f) {
    f.Field("wheels", &WheelRoller::wheels)
        .Field("radius", &WheelRoller::radius)
        .Field("axle", &WheelRoller::axle)
        .EnumNames(RotateAxisNames());
    f.State("rolled", &WheelRoller::rolled);
}

void WheelRoller::OnActivate() {
    // Whatever moved the vehicle while it was away was not driven.
    placed_ = false;
}

void WheelRoller::OnAfterFrame() {
    const engine::vec3 now = Owner().Position();
    const engine::vec3 moved = now - last_;
    const bool first = !placed_;
    placed_ = true;
    last_ = now;
    const engine::vec3 across(moved.x, 0.0f, moved.z);
    const float distance = glm::length(across);
    if (first || distance < 1e-6f || distance > kTeleportDistance) return;
    // An axis number from data beyond Z names no axis; a wheel without size cannot roll.
    const int a = static_cast<int>(axle);
    if (a < 0 || a > 2 || !(radius > 1e-4f)) return;
    engine::vec3 localAxle(0.0f);
    localAxle[a] = 1.0f;
    // Rolling without slipping: the point touching the floor stands still, so the wheel turns
    // about up x travel by travel / radius radians.
    const engine::vec3 spin = glm::cross(engine::vec3(0.0f, 1.0f, 0.0f), across) / radius;
    bool counted = false;
    for (const engine::Ref<engine::SceneObject>& ref : wheels) {
        engine::SceneObject* wheel = ref.Get();
        if (!wheel) continue;
        const engine::vec3 worldAxle = glm::normalize(wheel->Rotation() * localAxle);
        const float angle = glm::dot(spin, worldAxle);
        if (!counted) {
            rolled += angle * radius;
            counted = true;
        }
        wheel->SetLocalRotation(glm::normalize(wheel->LocalRotation() * glm::angleAxis(angle, localAxle)));
    }
}
