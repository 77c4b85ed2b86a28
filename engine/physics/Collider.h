#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"
#include "engine/physics/Shape.h"

namespace engine {

class PhysicsWorld;

// A collision shape on a scene object. A trigger reports contacts with non-trigger colliders
// (enter, stay each physics step, exit) when at least one side belongs to a moving body; a solid
// collider without a moving body is static level geometry, which the character mover slides
// along and the navigation grid walks around.
//
// A collider takes part while it is active and enabled: it joins its world's PhysicsWorld when
// it activates and leaves it (ending its contacts) when it deactivates or is destroyed. Those
// three hooks are final so that no derived type can cut a collider off from that bookkeeping.
class Collider : public Component {
public:
    bool isTrigger = false;
    vec3 center{0.0f}; // in the object's local space

    static void Describe(Fields<Collider>& f);

    // The world-space box that holds the shape (for broadphase and navigation), from the
    // object's transform as it is now.
    virtual void WorldBounds(vec3& min, vec3& max) const = 0;
    // The shape in world space, given its object's local-to-world matrix.
    virtual Shape ShapeAt(const mat4& localToWorld) const = 0;
    // The collider's own values that ShapeAt reads besides `center` (a box's size, a radius and
    // a height), so that the physics step can tell an unchanged shape from the inputs alone and
    // skip reading it again; false for a type that cannot say. A type overriding ShapeAt
    // overrides this with it (the shapes below are final for that reason).
    virtual bool ShapeInputs(vec4& extent) const {
        (void)extent;
        return false;
    }
    Shape WorldShape() const;
    // Whether the collider belongs to a moving body: a MovingBody (or a type derived from it,
    // such as a navigation agent) or a CharacterMover on its object or a parent.
    bool IsOnMovingBody() const;
    // The object of the nearest moving body above the collider (its own object included), or
    // null for static geometry. Colliders of one body never touch each other.
    SceneObject* MovingBodyObject() const;
    // Whether the physics world currently holds the collider (active and enabled).
    bool IsRegistered() const { return proxy_ >= 0; }

    void OnActivate() final;
    void OnDeactivate() final;
    void OnDestroy() final;

private:
    friend class PhysicsWorld;
    int proxy_ = -1; // slot in the physics world, -1 while not registered
};

// A box of `size` around `center`, turned and scaled with its object.
class BoxCollider : public Collider {
public:
    vec3 size{1.0f};

    static void Describe(Fields<BoxCollider>& f);
    void WorldBounds(vec3& min, vec3& max) const override;
    Shape ShapeAt(const mat4& localToWorld) const final;
    bool ShapeInputs(vec4& extent) const final {
        extent = vec4(size, 0.0f);
        return true;
    }
};

// A sphere; a non-uniform scale takes its largest axis.
class SphereCollider : public Collider {
public:
    float radius = 0.5f;

    static void Describe(Fields<SphereCollider>& f);
    void WorldBounds(vec3& min, vec3& max) const override;
    Shape ShapeAt(const mat4& localToWorld) const final;
    bool ShapeInputs(vec4& extent) const final {
        extent = vec4(radius, 0.0f, 0.0f, 0.0f);
        return true;
    }
};

// Upright capsule (along the object's Y axis): `height` is the full length, caps included; the
// radius scales with the larger of the X and Z scales, the height with Y.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;

    static void Describe(Fields<CapsuleCollider>& f);
    void WorldBounds(vec3& min, vec3& max) const override;
    Shape ShapeAt(const mat4& localToWorld) const final;
    bool ShapeInputs(vec4& extent) const final {
        extent = vec4(radius, height, 0.0f, 0.0f);
        return true;
    }
};

} // namespace engine
