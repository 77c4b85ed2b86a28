/*
 * Describes the worker's shared data to the engine by member name.
 */
#include "game/workers/AIController.h"

#include "game/production/MaterialPlaceController.h"

void AIController::Describe(engine::Fields<AIController>& f) {
    f.Field("target_Truck", &AIController::target_Truck)
        .Field("target_Machine", &AIController::target_Machine)
        .Field("target_Idle", &AIController::target_Idle)
        .Field("materialPlaceController", &AIController::materialPlaceController);
    // Both are rewritten through WorkerJob::Report whenever one of the worker's states is entered.
    f.State("state", &AIController::state).State("target", &AIController::target);
}
