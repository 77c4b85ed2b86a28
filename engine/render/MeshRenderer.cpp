/*
 * Lists a mesh renderer's fields for the data layer, on top of those of Renderer.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Model.h"

namespace engine {

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
    f.Inherit<Renderer>();
    // The names follow the order of MeshKind, so a new kind goes at the same place in both.
    f.Field("mesh", &MeshRenderer::mesh)
        .EnumNames({"Cube", "Sphere", "Cylinder", "Capsule", "Plane", "Quad", "Named"})
        .OrAsset("model", static_cast<int>(MeshKind::Named));
    f.Field("meshName", &MeshRenderer::meshName);
    f.Field("model", &MeshRenderer::model);
}

} // namespace engine
