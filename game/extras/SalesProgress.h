#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "engine/data/CallList.h"
#include "engine/data/Fields.h"
#include "engine/routine/Routine.h"
#include "game/core/VoidEvent.h"

#include <memory>
#include <string>
#include <vector>

class LeaderBoardManager;

// The player's sales record, kept across runs: every car a customer buys counts. It is what the
// rewards answer to: each sale plays a user-interface effect, the leaderboard places the player
// higher the more cars were sold, and reaching a number of sales on the milestone list completes
// a level (the confetti and the prize picture follow the level-completed event).
//
// It lives with the game state and survives scene loads; it listens to the bought-car event of
// whichever game scene is loaded.
class SalesProgress : public engine::Component {
public:
    using VoidEvent = EventScripts::GameAssets::GameEvents::VoidEvent;

    static constexpr const char* kCarsSoldKey = "CarsSold";
    static constexpr const char* kMilestonesKey = "MilestonesReached";
    // The count stops here, far beyond any play, so that ranks computed from it never overflow.
    static constexpr int kMostCarsSold = 1'000'000'000;

    // Sales counts that complete a level, rising.
    std::vector<int> carsSoldMilestones;
    // Leaderboard position with nothing sold, and how many sales gain one place. The list builds a
    // row for every place above the player's, so the start stays within the leaderboard's length.
    int startRank = 29;
    int carsPerRank = 3;
    engine::Ref<LeaderBoardManager> leaderBoard;
    // The panel holding the leaderboard, shown by ShowLeaderboard.
    engine::Ref<engine::SceneObject> leaderboardPanel;
    // The pooled effect played at effectPoint for each sale (no effect when the tag is empty).
    std::string saleEffectTag;
    engine::Ref<engine::SceneObject> saleEffectPoint;
    float saleEffectScale = 1.0f;
    // Run after the level-completed event of each milestone.
    engine::CallList milestoneReached;

    int carsSold = 0;
    int milestonesReached = 0;
    // A milestone's rewards are on screen: the next milestone waits for a sale after they are put
    // away, so that two levels completed in one burst of sales do not fill the prize over each other.
    bool celebrating = false;

    static void Describe(engine::Fields<SalesProgress>& f);

    // The player's leaderboard position for the sales so far (1 at best).
    int Rank() const;
    // Counts one sold car, saves it, plays the sale effect and completes a level at a milestone.
    void CarSold();
    // Shows the leaderboard panel with the player placed at Rank().
    void ShowLeaderboard();
    // The rewards of a milestone were put away (wired to the panel's button).
    void CelebrationEnded() { celebrating = false; }

    void OnCreate() override;
    void OnActivate() override;
    void OnFirstFrame() override;
    void OnDeactivate() override;

private:
    void ListenToLoadedScene();
    void StopListening();
    engine::Routine PlaceOnLeaderboard();

    std::shared_ptr<VoidEvent> listened_;
    engine::Signal<int>::Token sceneLoadedToken_ = 0;
};
