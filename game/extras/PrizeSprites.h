#pragma once

#include "engine/data/CallList.h"
#include "engine/data/Fields.h"

#include <memory>

namespace engine {
class Sprite;
}

// One prize picture: its silhouette, the full picture revealed over it, and what claiming it does.
struct PrizeSprites {
    int order = 0;
    std::shared_ptr<engine::Sprite> maskedVersion;
    std::shared_ptr<engine::Sprite> original;
    engine::CallList claimEvent;

    static void Describe(engine::Fields<PrizeSprites>& f);
};
