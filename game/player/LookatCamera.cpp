/*
 * Copies the main camera's facing onto its object each frame.
 */
#include "game/player/LookatCamera.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

void LookatCamera::Describe(engine::Fields<LookatCamera>& f) {
    (void)f;
}

void LookatCamera::OnFirstFrame() {
    camera = engine::Camera::Main(GetWorld());
}

void LookatCamera::OnFrame() {
    const engine::Camera* cam = camera.Get();
    if (!cam) return;
    const engine::quat r = cam->Owner().Rotation();
    engine::SceneObject& self = Owner();
    // The target is offset from the object's own position, so only the camera's rotation matters,
    // not where it stands.
    self.LookAt(self.Position() + r * engine::vec3(0.0f, 0.0f, -1.0f), r * engine::vec3(0.0f, 1.0f, 0.0f));
}
