#pragma once

#include "game/core/GameAsset.h"

// The base of every event channel: a shared asset through which components signal each other
// without holding references to each other.
class GameEvent : public GameAsset {
public:
    static void Describe(engine::Fields<GameEvent>& f) { f.Inherit<GameAsset>(); }

protected:
    GameEvent() = default;
};
