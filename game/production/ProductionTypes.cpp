/*
 * Makes the production components known to the engine's type registry, each under a string equal
 * to its class name.
 */
#include "engine/core/ComponentType.h"
#include "game/GameTypes.h"
#include "game/production/AddMaterialToMachine.h"
#include "game/production/AnimationsFunctionController.h"
#include "game/production/GetMaterialFromMachine.h"
#include "game/production/MachineController.h"
#include "game/production/MachineUpgradeUIOpener.h"
#include "game/production/MaterialPlaceController.h"
#include "game/production/TrashCanController.h"
#include "game/production/TruckController.h"
#include "game/production/UVAnimationMachine.h"

// The registry is a single shared instance, so the registrations outlast this call. A new
// production component needs its header included above and its own line here; the string is the
// name the registry holds for it, so renaming a class does not change it.
void RegisterProductionGameTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<MaterialPlaceController>("MaterialPlaceController");
    types.Register<TruckController>("TruckController");
    types.Register<AddMaterialToMachine>("AddMaterialToMachine");
    types.Register<MachineController>("MachineController");
    types.Register<AnimationsFunctionController>("AnimationsFunctionController");
    types.Register<UVAnimationMachine>("UVAnimationMachine");
    types.Register<GetMaterialFromMachine>("GetMaterialFromMachine");
    types.Register<MachineUpgradeUIOpener>("MachineUpgradeUIOpener");
    types.Register<TrashCanController>("TrashCanController");
}
