/*
 * Turns car sales into a saved count, a leaderboard rank and completed levels. Activation, the
 * first frame and each scene load go through ListenToLoadedScene, which keeps a single
 * subscription on the current scene's bought-car event. That event calls CarSold, which saves the
 * count, plays the effect and completes at most one level. The celebrating flag then holds back
 * further milestones until CelebrationEnded clears it.
 */
#include "game/extras/SalesProgress.h"

#include "engine/core/World.h"
#include "engine/store/ProgressStore.h"
#include "engine/store/SavedValue.h"
#include "game/core/Events.h"
#include "game/core/UISecondManager.h"
#include "game/extras/LeaderBoardManager.h"

#include <algorithm>

void SalesProgress::Describe(engine::Fields<SalesProgress>& f) {
    f.Field("carsSoldMilestones", &SalesProgress::carsSoldMilestones)
        .Field("startRank", &SalesProgress::startRank)
        .Field("carsPerRank", &SalesProgress::carsPerRank)
        .Field("leaderBoard", &SalesProgress::leaderBoard)
        .Field("leaderboardPanel", &SalesProgress::leaderboardPanel)
        .Field("saleEffectTag", &SalesProgress::saleEffectTag)
        .Field("saleEffectPoint", &SalesProgress::saleEffectPoint)
        .Field("saleEffectScale", &SalesProgress::saleEffectScale)
        .Field("milestoneReached", &SalesProgress::milestoneReached);
    f.State("carsSold", &SalesProgress::carsSold)
        .State("milestonesReached", &SalesProgress::milestonesReached)
        .State("celebrating", &SalesProgress::celebrating);
    f.Method("CarSold", &SalesProgress::CarSold)
        .Method("ShowLeaderboard", &SalesProgress::ShowLeaderboard)
        .Method("CelebrationEnded", &SalesProgress::CelebrationEnded);
}

void SalesProgress::OnCreate() {
    engine::World& world = GetWorld();
    engine::ProgressStore& store = world.Store();
    const int milestoneCount = static_cast<int>(carsSoldMilestones.size());
    carsSold = engine::BoundedSavedInt(store, kCarsSoldKey, 0, 0, kMostCarsSold);
    // This number is also the index of the next milestone, so it is bounded by the length of the
    // list; equal to the length, it means none is left.
    milestonesReached = engine::BoundedSavedInt(store, kMilestonesKey, 0, 0, milestoneCount);
}

void SalesProgress::OnActivate() {
    sceneLoadedToken_ = GetWorld().scenes.sceneLoaded.Connect([this](int) { ListenToLoadedScene(); });
    ListenToLoadedScene();
}

void SalesProgress::OnFirstFrame() {
    // The hub may not have existed yet at activation. Trying again costs nothing, because an
    // unchanged event returns early.
    ListenToLoadedScene();
}

void SalesProgress::OnDeactivate() {
    if (sceneLoadedToken_) GetWorld().scenes.sceneLoaded.Disconnect(sceneLoadedToken_);
    sceneLoadedToken_ = 0;
    StopListening();
}

void SalesProgress::ListenToLoadedScene() {
    UISecondManager* hub = UISecondManager::instance();
    std::shared_ptr<VoidEvent> event = hub ? hub->carBoughtEvent : nullptr;
    // Covers both the same event and no event before or after, so CarSold is never added twice for
    // one event.
    if (event == listened_) return;
    // Has to run before listened_ is replaced, since it unsubscribes from the event held there.
    // The shared pointer keeps that event alive even if its scene has gone.
    StopListening();
    listened_ = event;
    if (listened_) listened_->AddListener(Callback<>(this, &SalesProgress::CarSold));
}

void SalesProgress::StopListening() {
    if (listened_) listened_->RemoveListener(Callback<>(this, &SalesProgress::CarSold));
    listened_.reset();
}

int SalesProgress::Rank() const {
    // Whole groups of sales count: with a start rank of 29 and 3 cars per rank, 7 sales gain 2
    // places and give rank 27, and from 84 sales on the rank stays 1. The lower limit of 1
    // prevents a division by zero.
    const int gained = carsSold / std::max(1, carsPerRank);
    // std::clamp needs an upper bound no smaller than the lower one, hence the second limit on
    // startRank.
    return std::clamp(startRank - gained, 1, std::max(1, startRank));
}

void SalesProgress::CarSold() {
    engine::World& world = GetWorld();
    if (carsSold < kMostCarsSold) ++carsSold;
    world.Store().SetInt(kCarsSoldKey, carsSold);

    if (!saleEffectTag.empty() && Events::SpawnVFXForUIEvent)
        if (engine::SceneObject* point = saleEffectPoint.Get())
            Events::SpawnVFXForUIEvent.Invoke(saleEffectTag, point->Position(), saleEffectScale);

    const int milestoneCount = static_cast<int>(carsSoldMilestones.size());
    if (celebrating || milestonesReached >= milestoneCount) return;
    // With milestones at 5 and 6, the fifth sale completes a level. If the sixth comes during that
    // celebration it is only counted, and the first sale after the celebration completes the
    // second level.
    if (carsSold < carsSoldMilestones[static_cast<std::size_t>(milestonesReached)]) return;
    // One level per celebration: milestones passed while one was shown follow with later sales,
    // each with its own reward.
    ++milestonesReached;
    world.Store().SetInt(kMilestonesKey, milestonesReached);
    // Set before the events are raised, so that a sale or a CelebrationEnded call made from their
    // listeners finds the right state.
    celebrating = true;
    if (Events::LevelCompletedEvent) Events::LevelCompletedEvent.Invoke();
    milestoneReached.Invoke();
}

void SalesProgress::ShowLeaderboard() {
    StartRoutine(PlaceOnLeaderboard());
}

engine::Routine SalesProgress::PlaceOnLeaderboard() {
    const engine::Ref<SalesProgress> self(this);
    engine::SceneObject* panel = leaderboardPanel.Get();
    // Must be read before the panel is activated, or the first showing could not be told apart.
    const bool wasShown = panel && panel->ActiveInHierarchy();
    if (panel) panel->SetActive(true);
    // A leaderboard shown for the first time fills itself on its first frame; the player is
    // placed after that, or the first fill would land below the player's list.
    if (!wasShown) co_await engine::NextFrame{};
    SalesProgress* me = self.Get();
    if (!me) co_return;
    if (LeaderBoardManager* board = me->leaderBoard.Get()) board->ChangeTheRankOfUser(me->Rank());
}
