/*
 * Runs a zone's call list on entry at most once per save. The zone's key in the store, named after
 * its object, is both the guard on entry and what the first frame of a later run looks for.
 */
#include "game/extras/TutorialController.h"

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/store/ProgressStore.h"
#include "game/core/TagManager.h"

void TutorialController::Describe(engine::Fields<TutorialController>& f) {
    f.Field("biOnceki", &TutorialController::biOnceki)
        .Field("isBionceki", &TutorialController::isBionceki)
        .Field("a", &TutorialController::a)
        .Field("ifAlreadyBought", &TutorialController::ifAlreadyBought);
}

void TutorialController::OnFirstFrame() {
    if (GetWorld().Store().HasKey(Owner().name)) ifAlreadyBought.Invoke();
}

void TutorialController::OnTriggerEnter(engine::Collider& other) {
    engine::ProgressStore& store = GetWorld().Store();
    if (isBionceki && !store.HasKey(biOnceki)) return;
    if (store.HasKey(Owner().name)) return;
    // Whoever walks in uses the zone up; only the player is shown what it does.
    if (other.Owner().CompareTag(TagManager::PLAYER_TAG)) a.Invoke();
    // HasKey is the test used here, so a stored 0 marks the zone as used.
    store.SetInt(Owner().name, 0);
}
