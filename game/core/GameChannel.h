#pragma once

#include "game/core/GameAsset.h"

// A kind of asset kept for the data's sake: nothing derives from it yet.
class GameChannel : public GameAsset {
public:
    static void Describe(engine::Fields<GameChannel>& f) { f.Inherit<GameAsset>(); }

protected:
    GameChannel() = default;
};
