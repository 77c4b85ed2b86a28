/*
 * Registers the asset's note under the name its data uses.
 */
#include "game/core/GameAsset.h"

void GameAsset::Describe(engine::Fields<GameAsset>& f) {
    f.Field("eventInfo", &GameAsset::eventInfo);
}
