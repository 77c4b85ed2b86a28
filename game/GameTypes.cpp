#include "game/GameTypes.h"

void RegisterGameTypes() {
    static const bool once = [] {
        RegisterCoreGameTypes();
        return true;
    }();
    (void)once;
}
