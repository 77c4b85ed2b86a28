/*
 * Builds each primitive and checks its geometry without a graphics context. One table of shapes
 * and half sizes drives both the size test and the winding test, so a new primitive is covered by
 * both once it has a row there. The last test ties a named mesh to the cube, in its geometry and
 * in its draw list slot.
 */
#include "platform/sdl/gles/MeshData.h"

#include "platform/sdl/gles/DrawList.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using engine::MeshKind;
using engine::vec3;
using platform::BuildPrimitive;
using platform::MeshData;

struct Case {
    MeshKind kind;
    const char* name;
    // Half the size along each axis, with the shape centred on the origin; zero marks the axis in
    // which a shape is flat.
    vec3 halfExtent;
};

const Case kCases[] = {
    {MeshKind::Cube, "cube", vec3(0.5f)},
    {MeshKind::Sphere, "sphere", vec3(0.5f)},
    {MeshKind::Cylinder, "cylinder", vec3(0.5f, 1.0f, 0.5f)},
    {MeshKind::Capsule, "capsule", vec3(0.5f, 1.0f, 0.5f)},
    {MeshKind::Plane, "plane", vec3(5.0f, 0.0f, 5.0f)},
    {MeshKind::Quad, "quad", vec3(0.5f, 0.5f, 0.0f)},
};

TEST(MeshDataTest, PrimitivesHaveTheEngineSizes) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const MeshData m = BuildPrimitive(c.kind);
        ASSERT_FALSE(m.indices.empty());
        // The box starts inside out, so the first vertex sets both corners.
        vec3 lo(1e9f);
        vec3 hi(-1e9f);
        for (const auto& v : m.vertices) {
            lo = glm::min(lo, v.position);
            hi = glm::max(hi, v.position);
        }
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(hi[a], c.halfExtent[a], 1e-4f);
            EXPECT_NEAR(lo[a], -c.halfExtent[a], 1e-4f);
        }
        // The radius must reach the farthest face but need not go past the box corner. For the
        // cube that allows 0.5 to about 0.866.
        EXPECT_GE(m.boundingRadius, std::max({c.halfExtent.x, c.halfExtent.y, c.halfExtent.z}) - 1e-4f);
        EXPECT_LE(m.boundingRadius, glm::length(c.halfExtent) + 1e-4f);
        for (auto i : m.indices)
            EXPECT_LT(i, m.vertices.size());
        EXPECT_EQ(m.indices.size() % 3, 0u);
    }
}

// Every triangle must wind counter-clockwise seen from outside (what the renderer's culling
// keeps) and every vertex normal must point the way its face does.
TEST(MeshDataTest, TrianglesFaceOutwards) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const MeshData m = BuildPrimitive(c.kind);
        int facing = 0;
        int checked = 0;
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            const auto& a = m.vertices[m.indices[t]];
            const auto& b = m.vertices[m.indices[t + 1]];
            const auto& d = m.vertices[m.indices[t + 2]];
            // For a counter-clockwise triangle this cross product points towards the viewer;
            // swapping two indices would flip it.
            const vec3 n = glm::cross(b.position - a.position, d.position - a.position);
            if (glm::length(n) < 1e-7f) continue; // the poles of round shapes
            ++checked;
            const vec3 averageNormal = a.normal + b.normal + d.normal;
            if (glm::dot(n, averageNormal) > 0.0f) ++facing;
            // The solid shapes are convex around the origin, so an outward normal points the same
            // way as the centroid. Plane and quad pass through the origin, where that product
            // would be zero.
            if (c.kind != MeshKind::Plane && c.kind != MeshKind::Quad) {
                const vec3 centroid = (a.position + b.position + d.position) / 3.0f;
                EXPECT_GT(glm::dot(n, centroid), 0.0f) << "triangle " << t / 3 << " faces inwards";
            }
        }
        EXPECT_GT(checked, 0);
        EXPECT_EQ(facing, checked);
    }
    // Flat shapes have no inside, so their facing is pinned here: the plane looks up and the quad
    // towards -Z.
    EXPECT_GT(BuildPrimitive(MeshKind::Plane).vertices[0].normal.y, 0.9f);
    EXPECT_LT(BuildPrimitive(MeshKind::Quad).vertices[0].normal.z, -0.9f);
}

TEST(MeshDataTest, NamedMeshesBorrowTheCube) {
    const MeshData named = BuildPrimitive(MeshKind::Named);
    const MeshData cube = BuildPrimitive(MeshKind::Cube);
    EXPECT_EQ(named.vertices.size(), cube.vertices.size());
    EXPECT_EQ(platform::MeshSlot(MeshKind::Named), platform::MeshSlot(MeshKind::Cube));
}

} // namespace
