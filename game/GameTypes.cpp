/*
 * Runs the ten subsystem registrations in a fixed order from the initialiser of a function-local
 * static, so later calls find it set and do nothing.
 */
#include "game/GameTypes.h"

void RegisterGameTypes() {
    static const bool once = [] {
        RegisterCoreGameTypes();
        RegisterPresentationGameTypes();
        RegisterPlayerGameTypes();
        RegisterCameraGameTypes();
        RegisterProductionGameTypes();
        RegisterWorkerGameTypes();
        RegisterAssemblyGameTypes();
        RegisterEconomyGameTypes();
        RegisterSalesGameTypes();
        RegisterExtrasGameTypes();
        return true;
    }();
    (void)once;
}
