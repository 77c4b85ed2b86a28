#include "engine/render/MeshRenderer.h"

#include "engine/core/SceneObject.h"

namespace engine {

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
    f.Inherit<Renderer>();
    f.Field("mesh", &MeshRenderer::mesh)
        .EnumNames({"Cube", "Sphere", "Cylinder", "Capsule", "Plane", "Quad", "Named"});
    f.Field("meshName", &MeshRenderer::meshName);
}

} // namespace engine
