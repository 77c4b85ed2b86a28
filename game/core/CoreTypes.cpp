#include "game/GameTypes.h"

void RegisterCoreGameTypes() {}
