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

// A shape in one cache line, as the broadphase keeps its copies of the filed shapes: queries
// walk those arrays nearly in order, and a shape spread over two lines doubles what they read.
// A box keeps its centre, axes and half extents, a sphere or capsule its end points and radius
// (its centre follows from them as Shape's factories compute it), so that Unpack gives back the
// shape bit for bit.
struct alignas(64) PackedShape {
    float v[15] = {};
    Shape::Kind kind = Shape::Kind::Sphere;

    static PackedShape Of(const Shape& s) {
        PackedShape p;
        p.kind = s.kind;
        if (s.kind == Shape::Kind::Box) {
            Put(p.v, 0, s.center);
            for (int i = 0; i < 3; ++i)
                Put(p.v, 3 + 3 * i, s.axis[i]);
            Put(p.v, 12, s.half);
        } else {
            Put(p.v, 0, s.a);
            Put(p.v, 3, s.b);
            p.v[6] = s.radius;
        }
        return p;
    }
    Shape Unpack() const {
        Shape s;
        s.kind = kind;
        if (kind == Shape::Kind::Box) {
            s.center = Get(0);
            for (int i = 0; i < 3; ++i)
                s.axis[i] = Get(3 + 3 * i);
            s.half = Get(12);
        } else {
            s.a = Get(0);
            s.b = Get(3);
            s.radius = v[6];
            s.center = kind == Shape::Kind::Sphere ? s.a : 0.5f * (s.a + s.b);
        }
        return s;
    }

    // A box's parts, and a sphere's or capsule's, read in place.
    vec3 Center() const { return Get(0); }
    vec3 Axis(int i) const { return Get(3 + 3 * i); }
    vec3 Half() const { return Get(12); }
    vec3 A() const { return Get(0); }
    vec3 B() const { return Get(3); }
    float Radius() const { return v[6]; }

private:
    static void Put(float* v, int at, const vec3& x) {
        v[at] = x.x;
        v[at + 1] = x.y;
        v[at + 2] = x.z;
    }
    vec3 Get(int at) const { return vec3(v[at], v[at + 1], v[at + 2]); }
};
static_assert(sizeof(PackedShape) == 64, "a packed shape is one cache line");

// Whether two shapes share at least one point (touching counts).
bool Overlaps(const Shape& s, const Shape& t);

// Closest points of segments [p0, p1] and [q0, q1]; returns the squared distance between them.
float ClosestPointsOfSegments(const vec3& p0, const vec3& p1, const vec3& q0, const vec3& q1, vec3& onP,
                              vec3& onQ);

} // namespace engine
