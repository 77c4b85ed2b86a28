#pragma once

#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace engine {
class SceneObject;
}

// One place of a car rail: where a car stands on it and whether it is free. `isEmpty` is set to
// false by whoever decides to move a car onto the place, in that same call, before anything
// moves; it turns true again when the car starts to leave.
struct RailPlaces {
    engine::Ref<engine::SceneObject> carPositions;
    bool isEmpty = true;

    static void Describe(engine::Fields<RailPlaces>& f) {
        f.Field("carPositions", &RailPlaces::carPositions).Field("isEmpty", &RailPlaces::isEmpty);
    }
};
