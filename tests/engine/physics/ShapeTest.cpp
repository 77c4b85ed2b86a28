#include "engine/physics/Shape.h"

#include "tests/engine/physics/PhysicsTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace engine;
using namespace physics_test;

namespace {

Shape UnitBox(const vec3& center, float yawDegrees = 0.0f, const vec3& half = vec3(0.5f)) {
    const quat q = EulerToQuat(vec3(0.0f, yawDegrees, 0.0f));
    const vec3 axes[3] = {q * vec3(1, 0, 0), q * vec3(0, 1, 0), q * vec3(0, 0, 1)};
    return Shape::Box(center, axes, half);
}

Shape PitchedBox(const vec3& center) {
    const quat q = EulerToQuat(vec3(45.0f, 0.0f, 0.0f));
    const vec3 axes[3] = {q * vec3(1, 0, 0), q * vec3(0, 1, 0), q * vec3(0, 0, 1)};
    return Shape::Box(center, axes, vec3(0.5f));
}

} // namespace

// Each case sits just inside or just outside a distance that plain geometry gives.
TEST(ShapeOverlap, AgreesWithKnownDistances) {
    const float e = 0.01f;
    const float diag = std::sqrt(0.5f); // half-diagonal of a unit square
    struct Case {
        const char* name;
        Shape a;
        Shape b;
        bool overlaps;
    };
    const std::vector<Case> cases = {
        {"spheres touching apart", Shape::Sphere(vec3(0), 1.0f), Shape::Sphere(vec3(2.0f - e, 0, 0), 1.0f),
         true},
        {"spheres apart", Shape::Sphere(vec3(0), 1.0f), Shape::Sphere(vec3(2.0f + e, 0, 0), 1.0f), false},
        {"sphere by a box face", UnitBox(vec3(0)), Shape::Sphere(vec3(1.0f - e, 0, 0), 0.5f), true},
        {"sphere off a box face", UnitBox(vec3(0)), Shape::Sphere(vec3(1.0f + e, 0, 0), 0.5f), false},
        {"sphere off a box corner", UnitBox(vec3(0)),
         Shape::Sphere(vec3(0.5f, 0.5f, 0.5f) + glm::normalize(vec3(1)) * (0.5f + e), 0.5f), false},
        {"sphere at a box corner", UnitBox(vec3(0)),
         Shape::Sphere(vec3(0.5f, 0.5f, 0.5f) + glm::normalize(vec3(1)) * (0.5f - e), 0.5f), true},
        {"sphere by a turned box's corner", UnitBox(vec3(0), 45.0f),
         Shape::Sphere(vec3(diag + 0.5f - e, 0, 0), 0.5f), true},
        {"sphere off a turned box's corner", UnitBox(vec3(0), 45.0f),
         Shape::Sphere(vec3(diag + 0.5f + e, 0, 0), 0.5f), false},
        {"capsule lying past a box edge", UnitBox(vec3(0)),
         Shape::Capsule(vec3(-3, 0.5f + 0.3f - e, 0.5f + 0.3f - e), vec3(3, 0.5f + 0.3f - e, 0.5f + 0.3f - e),
                        0.5f),
         true},
        {"capsule lying clear of a box edge", UnitBox(vec3(0)),
         Shape::Capsule(vec3(-3, 0.5f + 0.36f, 0.5f + 0.36f), vec3(3, 0.5f + 0.36f, 0.5f + 0.36f), 0.5f),
         false},
        {"capsule through a box", UnitBox(vec3(0)), Shape::Capsule(vec3(-5, 0, 0), vec3(5, 0, 0), 0.01f),
         true},
        {"upright capsule beside a box", UnitBox(vec3(0)),
         Shape::Capsule(vec3(1.0f + e, -1, 0), vec3(1.0f + e, 1, 0), 0.5f), false},
        {"capsule cap over a box", UnitBox(vec3(0)),
         Shape::Capsule(vec3(0, 1.0f - e, 0), vec3(0, 3, 0), 0.5f), true},
        {"crossed capsules", Shape::Capsule(vec3(-1, 0, 0), vec3(1, 0, 0), 0.5f),
         Shape::Capsule(vec3(0, 1.0f - e, -1), vec3(0, 1.0f - e, 1), 0.5f), true},
        {"crossed capsules apart", Shape::Capsule(vec3(-1, 0, 0), vec3(1, 0, 0), 0.5f),
         Shape::Capsule(vec3(0, 1.0f + e, -1), vec3(0, 1.0f + e, 1), 0.5f), false},
        {"parallel capsules", Shape::Capsule(vec3(0, 0, 0), vec3(0, 2, 0), 0.5f),
         Shape::Capsule(vec3(1.0f - e, 1, 0), vec3(1.0f - e, 5, 0), 0.5f), true},
        {"boxes face to face", UnitBox(vec3(0)), UnitBox(vec3(1.0f - e, 0, 0)), true},
        {"boxes apart", UnitBox(vec3(0)), UnitBox(vec3(1.0f + e, 0, 0)), false},
        // Turned 45°, the second box's corner reaches diag towards the first box's face.
        {"turned box corner into a face", UnitBox(vec3(0)), UnitBox(vec3(0.5f + diag - e, 0, 0), 45.0f),
         true},
        {"turned box corner off a face", UnitBox(vec3(0)), UnitBox(vec3(0.5f + diag + e, 0, 0), 45.0f),
         false},
        // One box turned about Y (upright edges), one about X (level edges), side by side along Z:
        // only the cross product of those edges (Z) separates them.
        {"edge against edge apart", UnitBox(vec3(0), 45.0f), PitchedBox(vec3(0, 0, 2.0f * diag + 0.02f)),
         false},
        {"edge against edge crossing", UnitBox(vec3(0), 45.0f), PitchedBox(vec3(0, 0, 2.0f * diag - 0.02f)),
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Overlaps(c.a, c.b), c.overlaps) << c.name;
        EXPECT_EQ(Overlaps(c.b, c.a), c.overlaps) << c.name << " (swapped)";
    }
}

// The broadphase keeps shapes packed in one cache line: each kind must come back bit for bit,
// whatever its values (a NaN, a negative zero, a degenerate capsule included).
TEST(PackedShape, GivesBackEveryKindBitForBit) {
    const float nan = std::nanf("");
    const Shape cases[] = {
        UnitBox(vec3(1.0f, -2.0f, 3.5f), 37.0f, vec3(0.25f, 1.5f, 2.0f)),
        PitchedBox(vec3(-0.0f, 0.0f, 1e-30f)),
        UnitBox(vec3(nan, 0.0f, 0.0f)),
        Shape::Sphere(vec3(4.0f, 5.0f, -6.0f), 0.75f),
        Shape::Capsule(vec3(0.0f, 0.5f, 0.0f), vec3(0.1f, 1.5f, -0.2f), 0.5f),
        Shape::Capsule(vec3(2.0f), vec3(2.0f), 0.0f),
    };
    for (const Shape& s : cases) {
        const Shape back = PackedShape::Of(s).Unpack();
        EXPECT_EQ(std::memcmp(&back, &s, sizeof(Shape)), 0) << "kind " << static_cast<int>(s.kind);
    }
}

TEST(ColliderShape, FollowsTheObjectsWorldTransformAndScale) {
    PhysicsFixture f;
    SceneObject& parent = f.Object("Parent", vec3(10.0f, 0.0f, 0.0f));
    parent.SetLocalScale(vec3(2.0f));
    parent.SetEulerAngles(vec3(0.0f, 90.0f, 0.0f));
    SceneObject& child = f.world.CreateObject("Child", &parent);
    child.SetLocalPosition(vec3(0.0f, 0.0f, 1.0f)); // 2 m along the parent's +Z, which is world +X
    auto& box = f.Box(child, vec3(2.0f, 1.0f, 0.5f), false);
    box.center = vec3(0.0f, 0.5f, 0.0f);
    vec3 lo, hi;
    box.WorldBounds(lo, hi);
    // Size doubled by the scale; local X turned onto world -Z, local Z onto world +X.
    EXPECT_NEAR(lo.x, 12.0f - 0.5f, 1e-4f);
    EXPECT_NEAR(hi.x, 12.0f + 0.5f, 1e-4f);
    EXPECT_NEAR(lo.y, 1.0f - 1.0f, 1e-4f);
    EXPECT_NEAR(hi.y, 1.0f + 1.0f, 1e-4f);
    EXPECT_NEAR(lo.z, -2.0f, 1e-4f);
    EXPECT_NEAR(hi.z, 2.0f, 1e-4f);

    auto& sphere = child.AddComponent<SphereCollider>();
    sphere.radius = 0.25f;
    child.SetLocalScale(vec3(1.0f, 3.0f, 1.0f)); // non-uniform: the largest axis counts
    sphere.WorldBounds(lo, hi);
    EXPECT_NEAR(hi.x - lo.x, 2.0f * 0.25f * 6.0f, 1e-4f);

    auto& capsule = child.AddComponent<CapsuleCollider>();
    capsule.radius = 0.5f;
    capsule.height = 1.0f; // height (scaled 6) along local Y, radius scaled by 2
    capsule.WorldBounds(lo, hi);
    EXPECT_NEAR(hi.y - lo.y, 6.0f, 1e-4f);
    EXPECT_NEAR(hi.x - lo.x, 2.0f, 1e-4f);
}
