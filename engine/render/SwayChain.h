#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

#include <vector>

namespace engine {

class Collider;
class SceneObject;

// A chain of soft bones (from `root` down its first children) that sways and is pushed aside by
// the listed extra colliders. The engine keeps it as data; the front-end animates the bones.
class SwayChain : public Component {
public:
    Ref<SceneObject> root;
    float stiffness = 0.5f;
    float damping = 0.2f;
    std::vector<Ref<Collider>> colliders;

    static void Describe(Fields<SwayChain>& f);

    // Appends at the end (once: a collider already listed stays where it is).
    void AddCollider(Collider& collider);
    // Takes every entry of the collider out, and drops entries whose collider is gone.
    void RemoveCollider(const Collider& collider);
    bool HasCollider(const Collider& collider) const;
    int ColliderCount() const { return static_cast<int>(colliders.size()); }
};

} // namespace engine
