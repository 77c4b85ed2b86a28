#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/data/Fields.h"
#include "game/assembly/CarParkingPlaces.h"

// The scene's parking places, in the order painted cars search them.
class CarParkingPlaceController : public engine::Component {
public:
    static CarParkingPlaceController* instance() { return instance_.Get(); }

    std::vector<CarParkingPlaces> carParkingPlaces;

    static void Describe(engine::Fields<CarParkingPlaceController>& f) {
        f.Field("carParkingPlaces", &CarParkingPlaceController::carParkingPlaces);
    }

    // The place with index `carId`, or null past the end of the list.
    CarParkingPlaces* Place(int carId) {
        if (carId < 0 || static_cast<std::size_t>(carId) >= carParkingPlaces.size()) return nullptr;
        return &carParkingPlaces[static_cast<std::size_t>(carId)];
    }

    void OnCreate() override {
        if (!instance_) instance_ = this;
    }
    void OnDestroy() override {
        if (instance_.Get() == this) instance_.Reset();
    }

private:
    static inline engine::Ref<CarParkingPlaceController> instance_;
};
