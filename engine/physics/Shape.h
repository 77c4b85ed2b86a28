#pragma once

#include "engine/core/Math.h"

#include <cstdint>

namespace engine {

// A collider's shape in world space, as the broadphase and the overlap tests use it. Boxes are
// oriented (any rotation); capsules are a segment swept by a radius, a sphere being a capsule of
// zero length.
struct Shape {
    enum class Kind { Box, Sphere, Capsule };

    Kind kind = Kind::Sphere;
    vec3 center{0.0f};
    // Box: unit axes and half extents along them.
    vec3 axis[3] = {vec3(1, 0, 0), vec3(0, 1, 0), vec3(0, 0, 1)};
    vec3 half{0.0f};
    // Sphere and capsule: segment end points (equal for a sphere) and radius.
    vec3 a{0.0f};
    vec3 b{0.0f};
    float radius = 0.0f;

    static Shape Box(const vec3& center, const vec3 axes[3], const vec3& half);
    static Shape Sphere(const vec3& center, float radius);
    static Shape Capsule(const vec3& a, const vec3& b, float radius);

    vec3 Axis(int i) const { return axis[i]; }
    vec3 A() const { return a; }
    vec3 B() const { return b; }

    // The axis-aligned box that holds the shape.
    void Bounds(vec3& min, vec3& max) const;
};

// Whether two shapes share at least one point (touching counts).
bool Overlaps(const Shape& s, const Shape& t);

// Closest points of segments [p0, p1] and [q0, q1]; returns the squared distance between them.
float ClosestPointsOfSegments(const vec3& p0, const vec3& p1, const vec3& q0, const vec3& q1, vec3& onP,
                              vec3& onQ);

} // namespace engine
