#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace engine {
class Text;
class Image;
} // namespace engine

// One row of the leaderboard: rank, score, first name and flag.
class NamesAndScores : public engine::Component {
public:
    engine::Ref<engine::Text> rank;
    engine::Ref<engine::Text> score;
    engine::Ref<engine::Text> name;
    engine::Ref<engine::Image> countryImage;

    static void Describe(engine::Fields<NamesAndScores>& f);
};
