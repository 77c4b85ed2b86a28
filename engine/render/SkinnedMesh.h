#pragma once

#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "engine/render/Renderer.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {

class SceneObject;
class Model;

// A deformable mesh: bones under rootBone, and blend shapes (morph targets) whose weights, on a
// 0..100 scale, the game sets by index. The number of blend shapes is the length of the weight
// list the data gives; an index past it reads 0 and ignores writes.
//
// Until skinned geometry loads, a meshName naming a model file ("models/belt.json") draws that
// model (held in `model`); any other name draws a stand-in.
class SkinnedMesh : public Renderer {
public:
    std::string meshName;
    std::shared_ptr<Model> model;
    Ref<SceneObject> rootBone;
    std::vector<float> blendShapeWeights;

    static void Describe(Fields<SkinnedMesh>& f);

    int BlendShapeCount() const { return static_cast<int>(blendShapeWeights.size()); }
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(int index, float weight);
};

} // namespace engine
