#pragma once

#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace engine {
class SceneObject;
}

// One parking place. `isEmpty` turns false in the same call in which a car picks the place, so
// two cars never pick one place, and true again when the car parked there is sold. `car_id` is the
// place's own index in the scene's list: a sold car frees its place by that number.
struct CarParkingPlaces {
    engine::Ref<engine::SceneObject> parkingPos;
    bool isEmpty = true;
    int car_id = 0;

    static void Describe(engine::Fields<CarParkingPlaces>& f) {
        f.Field("parkingPos", &CarParkingPlaces::parkingPos)
            .Field("isEmpty", &CarParkingPlaces::isEmpty)
            .Field("car_id", &CarParkingPlaces::car_id);
    }
};
