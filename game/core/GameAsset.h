#pragma once

#include <string>

#include "engine/data/Asset.h"
#include "engine/data/Fields.h"

// The root of the game's data assets (event channels, variables, the variable setter).
class GameAsset : public engine::Asset {
public:
    // A designer's note about what the asset is for; the game never reads it.
    std::string eventInfo;

    static void Describe(engine::Fields<GameAsset>& f);

protected:
    // Only concrete assets are made.
    GameAsset() = default;
};
