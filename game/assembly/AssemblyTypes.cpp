/*
 * Makes the car-building and parking components known to the engine's type registry, each under a
 * string equal to its class name.
 */
#include "engine/core/ComponentType.h"
#include "game/GameTypes.h"
#include "game/assembly/CarBoughtController.h"
#include "game/assembly/CarController.h"
#include "game/assembly/CarGoParking.h"
#include "game/assembly/CarPaintController.h"
#include "game/assembly/CarParkingPlaceController.h"
#include "game/assembly/CarRailController.h"
#include "game/assembly/RailController.h"
#include "game/assembly/TestDrivePlaceController.h"

void RegisterAssemblyGameTypes() {
    auto& types = engine::TypeRegistry::Instance();
    // The string is the name under which data finds the type. Renaming a class must leave its
    // string alone, or existing data would no longer match.
    types.Register<RailController>("RailController");
    types.Register<CarRailController>("CarRailController");
    types.Register<CarController>("CarController");
    types.Register<CarPaintController>("CarPaintController");
    types.Register<CarGoParking>("CarGoParking");
    types.Register<CarBoughtController>("CarBoughtController");
    types.Register<CarParkingPlaceController>("CarParkingPlaceController");
    types.Register<TestDrivePlaceController>("TestDrivePlaceController");
}
