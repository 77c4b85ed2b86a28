#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "engine/routine/Routine.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class ScrollView;
class Sprite;
} // namespace engine

// A scrolling list of made-up players around the player's place. Rows come from the pool
// "leaderboard"; nothing comes from outside the game.
class LeaderBoardManager : public engine::Component {
public:
    static constexpr const char* kPoolTag = "leaderboard";
    static constexpr float kCountUpSeconds = 2.0f;

    engine::Ref<engine::SceneObject> onePersonScorePrefYou;
    engine::Ref<engine::SceneObject> parent;
    engine::Ref<engine::SceneObject> you;
    engine::Ref<engine::ScrollView> myScrollRect;
    int totalListCount = 0;
    engine::Ref<engine::SceneObject> youButSliding;
    std::vector<std::shared_ptr<engine::Sprite>> countryImages;
    engine::Ref<engine::SceneObject> queueContents;

    static void Describe(engine::Fields<LeaderBoardManager>& f);

    // The rank offset for the player's position R: the shown rank is offset + R.
    static int RankOffset(int userNewRank);

    // Rebuilds the list around the player at position R (1 or more) and counts the player's shown
    // rank and score to their values.
    void ChangeTheRankOfUser(int userNewRank);
    void ClearChildren();
    std::string randomNameGenerator();
    engine::Routine TextChangerForRank(engine::Ref<engine::SceneObject> youTxt, int newRank, int newScore);

    void OnFirstFrame() override;

private:
    void InitializeAllTheCharaters();
    // A pooled row under `parent` with its rank and a random name; null when the pool has none.
    engine::SceneObject* NewRow(int rankNumber);

    engine::RoutineHandle countUp_;
};
