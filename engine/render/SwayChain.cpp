/*
 * Exposes the chain's settings to the data layer and edits its collider list by address, in linear
 * scans. The list is public, so it can hold duplicates that AddCollider's check never saw.
 */
#include "engine/render/SwayChain.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"

#include <algorithm>

namespace engine {

void SwayChain::Describe(Fields<SwayChain>& f) {
    f.Field("root", &SwayChain::root)
        .Field("stiffness", &SwayChain::stiffness)
        .Field("damping", &SwayChain::damping);
    f.Field("colliders", &SwayChain::colliders);
}

void SwayChain::AddCollider(Collider& collider) {
    if (!HasCollider(collider)) colliders.emplace_back(&collider);
}

void SwayChain::RemoveCollider(const Collider& collider) {
    // Survivors keep their order: removing A from [B, A, gone, C, A] leaves [B, C].
    colliders.erase(
        std::remove_if(colliders.begin(), colliders.end(),
                       [&collider](const Ref<Collider>& r) { return !r || r.Get() == &collider; }),
        colliders.end());
}

bool SwayChain::HasCollider(const Collider& collider) const {
    for (const auto& r : colliders)
        if (r.Get() == &collider) return true;
    return false;
}

} // namespace engine
