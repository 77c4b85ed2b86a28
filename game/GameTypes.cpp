#include "game/GameTypes.h"

void RegisterGameTypes() {
    static const bool once = [] {
        RegisterCoreGameTypes();
        RegisterPresentationGameTypes();
        RegisterPlayerGameTypes();
        RegisterCameraGameTypes();
        RegisterProductionGameTypes();
        RegisterAssemblyGameTypes();
        RegisterEconomyGameTypes();
        RegisterSalesGameTypes();
        return true;
    }();
    (void)once;
}
