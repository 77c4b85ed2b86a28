/*
 * Ties the mesh's fields to their data names and bounds-checks blend shape access by index;
 * weights are stored as given, without clamping to the scale.
 */
#include "engine/render/SkinnedMesh.h"

#include "engine/core/SceneObject.h"
#include "engine/render/Model.h"

namespace engine {

void SkinnedMesh::Describe(Fields<SkinnedMesh>& f) {
    f.Inherit<Renderer>();
    f.Field("meshName", &SkinnedMesh::meshName).OrAsset("model");
    f.Field("model", &SkinnedMesh::model);
    f.Field("rootBone", &SkinnedMesh::rootBone);
    f.Field("blendShapeWeights", &SkinnedMesh::blendShapeWeights);
}

float SkinnedMesh::GetBlendShapeWeight(int index) const {
    // Negatives are caught before the cast, which would turn -1 into a huge index.
    if (index < 0 || index >= BlendShapeCount()) return 0.0f;
    return blendShapeWeights[static_cast<std::size_t>(index)];
}

void SkinnedMesh::SetBlendShapeWeight(int index, float weight) {
    if (index < 0 || index >= BlendShapeCount()) return;
    blendShapeWeights[static_cast<std::size_t>(index)] = weight;
}

} // namespace engine
