/*
 * Applies the frame settings, then keeps the first manager across scene loads, while a later
 * duplicate destroys its own owner.
 */
#include "game/core/GameManager.h"

#include "engine/core/World.h"

void GameManager::Singleton() {
    if (instance_ && instance_.Get() != this) {
        GetWorld().Destroy(Owner());
        return;
    }
    instance_ = this;
    GetWorld().MarkSurvivesLoads(Owner());
}

void GameManager::OnCreate() {
    engine::World& world = GetWorld();
    world.time.vSyncCount = 0;
    world.time.targetFrameRate = 60;
    Singleton();
    world.log.enabled = false;
}

void GameManager::OnDestroy() {
    // A duplicate being destroyed must not clear the reference to the surviving manager.
    if (instance_.Get() == this) instance_.Reset();
}
