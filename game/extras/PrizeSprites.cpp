/*
 * Gives the engine the names under which the parts of a prize entry are described.
 */
#include "game/extras/PrizeSprites.h"

#include "engine/ui/Sprite.h"

void PrizeSprites::Describe(engine::Fields<PrizeSprites>& f) {
    f.Field("order", &PrizeSprites::order)
        .Field("maskedVersion", &PrizeSprites::maskedVersion)
        .Field("original", &PrizeSprites::original)
        .Field("claimEvent", &PrizeSprites::claimEvent);
}
