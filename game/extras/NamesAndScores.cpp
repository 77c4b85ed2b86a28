/*
 * Exposes the rank, score, name and flag references of one leaderboard row as fields;
 * LeaderBoardManager writes through them.
 */
#include "game/extras/NamesAndScores.h"

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

void NamesAndScores::Describe(engine::Fields<NamesAndScores>& f) {
    f.Field("rank", &NamesAndScores::rank)
        .Field("score", &NamesAndScores::score)
        .Field("name", &NamesAndScores::name)
        .Field("countryImage", &NamesAndScores::countryImage);
}
