#pragma once

#include "engine/core/Component.h"
#include "engine/data/Fields.h"

// The car's hand-over to the parking logic. The paint station sets `isCarReady` when the painted
// car has rolled off the paint machine; until parking places exist, a ready car stays where it
// rolled to, holding the paint place, and the rail backs up behind it.
class CarGoParking : public engine::Component {
public:
    bool isCarReady = false;

    static void Describe(engine::Fields<CarGoParking>& f) {
        f.State("isCarReady", &CarGoParking::isCarReady);
    }
};
