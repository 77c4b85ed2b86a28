#pragma once

#include "engine/core/Math.h"
#include "engine/data/Asset.h"
#include "engine/data/LoadError.h"
#include "engine/render/ModelMesh.h"

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace engine {

// A material slot of a model: the colour its parts take when the renderer gives no material
// for the slot. A renderer's materials[i] colours slot i.
struct ModelSlot {
    std::string name;
    Color color{0.8f, 0.8f, 0.8f, 1.0f};
};

// Which animator states put a character model in which pose: walking swings the limbs (in step
// with the state's clip), carrying raises the arms forward, sitting folds the legs.
struct ModelPose {
    std::vector<std::string> walk;
    std::vector<std::string> carry;
    std::vector<std::string> sit;

    bool Empty() const { return walk.empty() && carry.empty() && sit.empty(); }
};

// A low-poly model made of primitive parts, read from data/models/*.json and turned into one
// triangle mesh when it loads. A renderer names it by its file where it would name a primitive.
//
//   {"type": "Model",
//    "slots": [{"name": "paint", "color": "#d83a3a"}, {"name": "tyre", "color": "#222"}],
//    "parts": [{"shape": "box", "size": [2, 0.6, 4], "position": [0, 0.5, 0], "bevel": 0.1},
//              {"shape": "cylinder", "size": [0.7, 0.3, 0.7], "rotation": [0, 0, 90], "slot": 1,
//               "smooth": true}],
//    "pose": {"walk": ["Walk"], "carry": ["Carry"]}, "scroll": "y"}
class Model : public Asset {
public:
    std::vector<ModelSlot> slots;
    std::vector<ModelPart> parts;
    ModelPose pose;
    // The model axis (0 x, 1 y, 2 z) along which a material's scrolling texture runs (a belt's
    // bands); -1: none.
    int scrollAxis = -1;
    // Built from the parts at load; the mesh the front-end uploads.
    ModelMesh mesh;

    static constexpr int kMaxSlots = 4;

    // The slot's default colour (light grey past the model's slots).
    Color SlotColor(int slot) const;
};

// Reads a model document (the asset loader's reader for the "Model" type): every problem is
// reported with the file and the JSON place, and a model with problems does not load.
void ReadModel(Asset& asset, const nlohmann::json& doc, const std::string& file, std::vector<LoadError>& errors);

} // namespace engine
