#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"

namespace engine {

// A collision shape on a scene object. A trigger reports contacts with non-trigger colliders
// (enter, stay each physics step, exit) when at least one side belongs to a moving body; a solid
// collider without a moving body is static level geometry, which the character mover slides
// along and the navigation grid walks around.
class Collider : public Component {
public:
    bool isTrigger = false;
    vec3 center{0.0f};  // in the object's local space

    static void Describe(Fields<Collider>& f);

    // The world-space box that holds the shape (for broadphase and navigation).
    virtual void WorldBounds(vec3& min, vec3& max) const = 0;
    // Whether the collider belongs to a moving body (on its object or a parent).
    bool IsOnMovingBody() const;

    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestroy() override;
};

class BoxCollider : public Collider {
public:
    vec3 size{1.0f};

    static void Describe(Fields<BoxCollider>& f);
    void WorldBounds(vec3& min, vec3& max) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    static void Describe(Fields<SphereCollider>& f);
    void WorldBounds(vec3& min, vec3& max) const override;
};

// Upright capsule (along the object's Y axis).
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;

    static void Describe(Fields<CapsuleCollider>& f);
    void WorldBounds(vec3& min, vec3& max) const override;
};

}  // namespace engine
