#include "game/GameTypes.h"

void RegisterGameTypes() {
    static const bool once = [] {
        RegisterCoreGameTypes();
        RegisterPresentationGameTypes();
        RegisterPlayerGameTypes();
        RegisterCameraGameTypes();
        RegisterProductionGameTypes();
        RegisterEconomyGameTypes();
        RegisterExtrasGameTypes();
        return true;
    }();
    (void)once;
}
