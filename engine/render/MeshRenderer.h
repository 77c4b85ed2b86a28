#pragma once

#include "engine/data/Fields.h"
#include "engine/render/Renderer.h"

#include <memory>

#include <string>

namespace engine {

class Model;

enum class MeshKind { Cube, Sphere, Cylinder, Capsule, Plane, Quad, Named };

// A mesh drawn at its object's transform: one of the unit primitives (a 1 m cube, a sphere of
// diameter 1, a cylinder and capsule 2 m tall, a 10 m plane, a 1 m quad, as the front-end builds
// them) or a model named by its file under data/ ("mesh": "models/press.json", which sets
// `model` and makes `mesh` Named).
class MeshRenderer : public Renderer {
public:
    MeshKind mesh = MeshKind::Cube;
    std::string meshName; // used when mesh is Named
    std::shared_ptr<Model> model;

    static void Describe(Fields<MeshRenderer>& f);

    bool IsPrimitive() const { return mesh != MeshKind::Named; }
};

} // namespace engine
