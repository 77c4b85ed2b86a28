#include "engine/render/VirtualCamera.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/CameraBrain.h"
#include "engine/ui/UISystem.h"

namespace engine {

void VirtualCamera::Describe(Fields<VirtualCamera>& f) {
    f.Field("priority", &VirtualCamera::priority).Field("follow", &VirtualCamera::follow);
    f.Field("followOffset", &VirtualCamera::followOffset).Field("lookAt", &VirtualCamera::lookAt);
    f.Field("fieldOfView", &VirtualCamera::fieldOfView);
    f.Method("SetPriority", &VirtualCamera::SetPriority);
}

CameraState VirtualCamera::State() const {
    CameraState s;
    const SceneObject* target = follow.Get();
    s.position = target ? target->Position() + followOffset : Owner().Position();
    s.rotation = Owner().Rotation();
    if (const SceneObject* look = lookAt.Get()) {
        const vec3 d = look->Position() - s.position;
        if (glm::dot(d, d) > 1e-10f) s.rotation = LookRotation(d);
    }
    s.fieldOfView = fieldOfView;
    return s;
}

void VirtualCamera::OnActivate() {
    // Stamped by the world, not by a brain: cameras active before the brain was made keep the
    // order in which they came.
    activation_ = GetWorld().UI().Cameras().NextActivation();
    if (CameraBrain* brain = GetWorld().FindFirst<CameraBrain>()) brain->Register(*this);
}

} // namespace engine
