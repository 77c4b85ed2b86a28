/*
 * Turns a collider's local size and its object's matrix into a world-space shape, and tells the
 * physics world when the collider comes and goes. WorldShape hands the object's current matrix to
 * the derived type's ShapeAt, which splits it into unit axes and scales through AxesOf. The bounds
 * are taken from that shape on each call, so nothing is cached here that a move could make stale.
 */
#include "engine/physics/Collider.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/MovingBody.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The matrix columns are the object's axes scaled; a zero scale leaves a degenerate axis, which
// gets a unit direction so that the box stays well formed (with no extent along it).
void AxesOf(const mat4& m, vec3 axes[3], float lengths[3]) {
    static const vec3 kUnit[3] = {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)};
    for (int i = 0; i < 3; ++i) {
        const vec3 column(m[i]);
        lengths[i] = glm::length(column);
        // A column of (0, 3, 4) gives a length of 5 and the axis (0, 0.6, 0.8).
        axes[i] = lengths[i] > kEpsilon ? column / lengths[i] : kUnit[i];
    }
}

} // namespace

void Collider::Describe(Fields<Collider>& f) {
    f.Field("isTrigger", &Collider::isTrigger).Field("center", &Collider::center);
}

Shape Collider::WorldShape() const {
    return ShapeAt(Owner().LocalToWorld());
}

SceneObject* Collider::MovingBodyObject() const {
    if (dynamic_cast<const CharacterMover*>(this)) return &Owner();
    // The walk starts at the collider's own object and stops at the first mark, so a body nested
    // in another keeps its own colliders.
    for (SceneObject* o = &Owner(); o; o = o->Parent())
        if (o->GetComponent<MovingBody>() || o->GetComponent<CharacterMover>()) return o;
    return nullptr;
}

bool Collider::IsOnMovingBody() const {
    return MovingBodyObject() != nullptr;
}

void Collider::OnActivate() {
    GetWorld().Physics().Add(*this);
}

void Collider::OnDeactivate() {
    // Remove ends the collider's contacts and sends their exits before it returns, so listeners
    // run inside this call.
    GetWorld().Physics().Remove(*this);
}

void Collider::OnDestroy() {
    // After a deactivation the slot is already -1 and this does nothing.
    GetWorld().Physics().Remove(*this);
}

// ---------------------------------------------------------------- box

void BoxCollider::Describe(Fields<BoxCollider>& f) {
    f.Inherit<Collider>().Field("size", &BoxCollider::size);
}

Shape BoxCollider::ShapeAt(const mat4& m) const {
    vec3 axes[3];
    float lengths[3];
    AxesOf(m, axes, lengths);
    // Lengths carry no sign and the size loses its own, so a mirrored box keeps usable half
    // extents: a size of -2 at scale 3 gives 3.
    const vec3 half = 0.5f * glm::abs(size) * vec3(lengths[0], lengths[1], lengths[2]);
    return Shape::Box(vec3(m * vec4(center, 1.0f)), axes, half);
}

void BoxCollider::WorldBounds(vec3& min, vec3& max) const {
    WorldShape().Bounds(min, max);
}

// ---------------------------------------------------------------- sphere

void SphereCollider::Describe(Fields<SphereCollider>& f) {
    f.Inherit<Collider>().Field("radius", &SphereCollider::radius);
}

Shape SphereCollider::ShapeAt(const mat4& m) const {
    vec3 axes[3];
    float lengths[3];
    AxesOf(m, axes, lengths);
    const float scale = std::max({lengths[0], lengths[1], lengths[2]});
    return Shape::Sphere(vec3(m * vec4(center, 1.0f)), std::fabs(radius) * scale);
}

void SphereCollider::WorldBounds(vec3& min, vec3& max) const {
    WorldShape().Bounds(min, max);
}

// ---------------------------------------------------------------- capsule

void CapsuleCollider::Describe(Fields<CapsuleCollider>& f) {
    f.Inherit<Collider>().Field("radius", &CapsuleCollider::radius).Field("height", &CapsuleCollider::height);
}

Shape CapsuleCollider::ShapeAt(const mat4& m) const {
    vec3 axes[3];
    float lengths[3];
    AxesOf(m, axes, lengths);
    const float r = std::fabs(radius) * std::max(lengths[0], lengths[2]);
    // A capsule shorter than its diameter is a sphere.
    const float halfSegment = std::max(0.0f, 0.5f * std::fabs(height) * lengths[1] - r);
    const vec3 c(m * vec4(center, 1.0f));
    // Height 2 and radius 0.5 at scale 1 put the ends 0.5 either side of the centre; with height
    // 0.8 they coincide.
    return Shape::Capsule(c - axes[1] * halfSegment, c + axes[1] * halfSegment, r);
}

void CapsuleCollider::WorldBounds(vec3& min, vec3& max) const {
    WorldShape().Bounds(min, max);
}

} // namespace engine
