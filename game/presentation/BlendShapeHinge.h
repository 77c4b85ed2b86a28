#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace engine {
class SkinnedMesh;
}

// Shows a blend shape as a hinged part turning: the front-end draws no skinned geometry yet, so a
// door's bend is shown by a rigid leaf swung about its hinge in step with the shape's weight.
class BlendShapeHinge : public engine::Component {
public:
    engine::Ref<engine::SkinnedMesh> mesh;
    int blendShape = 0;
    engine::Ref<engine::SceneObject> leaf;
    // The weight at which the leaf stands at openAngle (degrees about the vertical axis).
    float fullWeight = 55.0f;
    float openAngle = 85.0f;

    static void Describe(engine::Fields<BlendShapeHinge>& f);

    void OnAfterFrame() override;
};
