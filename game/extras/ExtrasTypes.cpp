/*
 * Adds the leaderboard, tutorial, guide line and other extras components to the shared type
 * registry under fixed names. Two different classes are called TutorialController; the one in
 * Packs::Tutorial::Scripts is registered with its namespace in the name, which keeps the two
 * apart. TutorialVoidEvent comes from the same namespace but has a bare name.
 */
#include "engine/core/ComponentType.h"
#include "game/GameTypes.h"
#include "game/extras/LeaderBoardManager.h"
#include "game/extras/LinePositions.h"
#include "game/extras/NamesAndScores.h"
#include "game/extras/Packs/Tutorial/Scripts/TutorialController.h"
#include "game/extras/Packs/Tutorial/Scripts/TutorialVoidEvent.h"
#include "game/extras/PrizeSpritesManager.h"
#include "game/extras/SalesProgress.h"
#include "game/extras/TutorialController.h"

void RegisterExtrasGameTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<Packs::Tutorial::Scripts::TutorialController>("Packs.Tutorial.Scripts.TutorialController");
    types.Register<Packs::Tutorial::Scripts::TutorialVoidEvent>("TutorialVoidEvent");
    types.Register<LinePositions>("LinePositions");
    types.Register<TutorialController>("TutorialController");
    types.Register<LeaderBoardManager>("LeaderBoardManager");
    types.Register<NamesAndScores>("NamesAndScores");
    types.Register<PrizeSpritesManager>("PrizeSpritesManager");
    types.Register<SalesProgress>("SalesProgress");
}
