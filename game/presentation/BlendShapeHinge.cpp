/*
 * Reads a blend shape's weight after the frame and turns a rigid leaf in proportion to it.
 */
#include "game/presentation/BlendShapeHinge.h"

#include "engine/core/SceneObject.h"
#include "engine/render/SkinnedMesh.h"

void BlendShapeHinge::Describe(engine::Fields<BlendShapeHinge>& f) {
    f.Field("mesh", &BlendShapeHinge::mesh)
        .Field("blendShape", &BlendShapeHinge::blendShape)
        .Field("leaf", &BlendShapeHinge::leaf)
        .Field("fullWeight", &BlendShapeHinge::fullWeight)
        .Field("openAngle", &BlendShapeHinge::openAngle);
}

void BlendShapeHinge::OnAfterFrame() {
    engine::SkinnedMesh* shape = mesh.Get();
    engine::SceneObject* part = leaf.Get();
    if (!shape || !part || fullWeight <= 0.0f) return;
    // The share isn't clamped: with the defaults a weight of 27.5 gives half of 85, so 42.5
    // degrees, and a weight above 55 swings past openAngle.
    const float open = shape->GetBlendShapeWeight(blendShape) / fullWeight;
    // Sets all three angles, so any tilt of the leaf about x or z is replaced by zero.
    part->SetLocalEulerAngles(engine::vec3(0.0f, openAngle * open, 0.0f));
}
