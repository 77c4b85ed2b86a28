/*
 * Empties the nine global lists one by one; a list added to Events needs its own line here.
 */
#include "game/core/Events.h"

void Events::Clear() {
    LevelCompletedEvent.Clear();
    StopConfettiesEvent.Clear();
    LevelStartedEvent.Clear();
    SpawnMoneyEvent.Clear();
    SpawnVFXForUIEvent.Clear();
    ScoreAdded.Clear();
    MaterialStackedEvent.Clear();
    EnginePartFinished.Clear();
    UpgradedChar.Clear();
}
