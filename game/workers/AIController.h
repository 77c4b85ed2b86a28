#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

#include <string>

namespace engine {
class SceneObject;
}

class MaterialPlaceController;

// A hired worker's job: where it picks raw material up, the machine input it feeds, where it
// waits, and the material place whose pile it watches. The worker's behaviour lives in the state
// behaviours of its animator (a child of this object); this component is their shared data.
class AIController : public engine::Component {
public:
    // What the worker's states answer before any of them has run: the animator still stands in
    // its starting state, waiting for the hire.
    static constexpr const char* kNotHired = "NotHired";

    engine::Ref<engine::SceneObject> target_Truck;
    engine::Ref<engine::SceneObject> target_Machine;
    engine::Ref<engine::SceneObject> target_Idle;
    engine::Ref<MaterialPlaceController> materialPlaceController;

    // For the world dump, written by the state behaviours as they are entered: the animator's
    // state and the target that state walks to (or stands at).
    std::string state = kNotHired;
    engine::Ref<engine::SceneObject> target;

    static void Describe(engine::Fields<AIController>& f);
};
