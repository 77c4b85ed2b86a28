#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

enum class PartShape { Box, Cylinder, Cone, Sphere, Capsule, Wedge, Torus };

// The limbs a character model swings; a part on a joint turns about the joint's pivot.
enum class PartJoint { None, ArmLeft, ArmRight, LegLeft, LegRight };

// One primitive of a model, in the model's own space (metres, Y up, the front facing +Z).
// Every shape fills `size` around its centre: a box its three sides, a cylinder, cone, sphere
// and capsule their diameters across X and Z and their height along Y, a wedge a box whose top
// slopes from the back (-Z, full height) down to the front edge, a torus lying flat in XZ with
// its outer diameter across X and Z.
struct ModelPart {
    PartShape shape = PartShape::Box;
    vec3 size{1.0f};
    vec3 position{0.0f};
    vec3 rotation{0.0f}; // Euler angles in degrees, as a scene object's
    int slot = 0;
    // Rounded edges: the radius in metres of a box's or cylinder's rounded (or, flat shaded,
    // chamfered) edges.
    float bevel = 0.0f;
    // Smooth normals (round things) or one normal per face (the low-poly look).
    bool smooth = false;
    // Round shapes' divisions around their axis (0: a default for the shape).
    int segments = 0;
    // A cone's top diameter as a fraction of its base (0: a point).
    float top = 0.0f;
    // A torus's tube radius in metres (0: a fifth of its outer radius).
    float tube = 0.0f;
    PartJoint joint = PartJoint::None;
    // Where a jointed part turns, in model space; unset: the top centre of the part.
    vec3 pivot{0.0f};
    bool hasPivot = false;
};

// A vertex of a built model. `extra` carries the material slot (x), the joint (y, as
// PartJoint's value) and the joint's pivot height and depth (z, w): limbs swing about X.
struct ModelVertex {
    vec3 position{0.0f};
    vec3 normal{0.0f, 1.0f, 0.0f};
    vec4 extra{0.0f};
};

// A triangle list wound counter-clockwise seen from outside (as the front-end's primitives).
struct ModelMesh {
    std::vector<ModelVertex> vertices;
    std::vector<std::uint16_t> indices;
    vec3 boundsMin{0.0f};
    vec3 boundsMax{0.0f};
    float boundingRadius = 0.0f; // about the model's origin

    bool Empty() const { return indices.empty(); }
};

// Appends one part's triangles to `mesh`. False (and `error` set) when the mesh would pass the
// 16-bit index range.
bool AddPart(ModelMesh& mesh, const ModelPart& part, std::string& error);
// Builds a whole model and its bounds.
bool BuildModelMesh(const std::vector<ModelPart>& parts, ModelMesh& mesh, std::string& error);

} // namespace engine
