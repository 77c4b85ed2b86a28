#pragma once

#include "engine/core/Math.h"
#include "engine/render/MeshRenderer.h"

#include <cstdint>
#include <vector>

namespace platform {

struct MeshVertex {
    engine::vec3 position{0.0f};
    engine::vec3 normal{0.0f, 1.0f, 0.0f};
};

// A triangle list. Triangles wind counter-clockwise seen from outside, by the plain right-hand
// rule on the engine's coordinates; the camera's view matrix mirrors the world into GL's
// eye space, so the renderer treats clockwise as front facing.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices;
    // The radius of a sphere about the origin that holds every vertex (for culling).
    float boundingRadius = 0.0f;
    // Open surfaces (plane, quad) are drawn from both sides.
    bool twoSided = false;
};

// The engine's unit primitives: a 1 m cube, a sphere of diameter 1, a cylinder and a capsule 2 m
// tall and 1 m across, a 10 m plane facing up, a 1 m quad facing -Z. Named meshes have no
// geometry of their own yet; they get the cube.
MeshData BuildPrimitive(engine::MeshKind kind);

} // namespace platform
