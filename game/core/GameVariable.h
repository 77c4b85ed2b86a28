#pragma once

#include "game/core/GameAsset.h"

// A shared asset holding one value that scene wiring reads and changes. With `useInitialValue`
// every load starts from the initial value; without it the value stored in the asset stands.
class GameVariable : public GameAsset {
public:
    bool useInitialValue = false;

    static void Describe(engine::Fields<GameVariable>& f) {
        f.Inherit<GameAsset>();
        f.Field("useInitialValue", &GameVariable::useInitialValue);
    }

protected:
    GameVariable() = default;
};
