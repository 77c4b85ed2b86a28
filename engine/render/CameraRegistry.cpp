#include "engine/render/CameraRegistry.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"

#include <algorithm>

namespace engine {

void CameraRegistry::Add(Camera& camera) {
    for (const auto& r : cameras_)
        if (r.Get() == &camera) return;
    cameras_.emplace_back(&camera);
}

void CameraRegistry::Remove(Camera& camera) {
    cameras_.erase(std::remove_if(cameras_.begin(), cameras_.end(),
                                  [&camera](const Ref<Camera>& r) { return !r || r.Get() == &camera; }),
                   cameras_.end());
}

Camera* CameraRegistry::Main(World& world) {
    // isMain is a plain field, set after the camera is added as often as before, so it is read here
    // rather than when the camera comes.
    Camera* found = nullptr;
    int count = 0;
    for (const auto& r : cameras_) {
        Camera* c = r.Get();
        if (c && c->isMain && c->IsActiveAndEnabled()) {
            found = c;
            ++count;
        }
    }
    if (count <= 1) return found;
    // Several cameras marked main: the first in the scene's order wins, as documented.
    for (SceneObject* root : world.Roots()) {
        if (!root->ActiveInHierarchy()) continue;
        scratch_.clear();
        root->GetComponentsInChildren(scratch_);
        for (Camera* c : scratch_)
            if (c->isMain && c->IsActiveAndEnabled()) return c;
    }
    return nullptr;
}

} // namespace engine
