/*
 * Registers the player-side components with the engine's type registry, pairing each C++ type with
 * the name string under which the registry holds it. A new type of this group needs its own line
 * here, and a changed string no longer matches whatever refers to the old name.
 */
#include "engine/core/ComponentType.h"
#include "game/player/AIStakeController.h"
#include "game/player/CursorFollower.h"
#include "game/player/ItemController.h"
#include "game/player/LookatCamera.h"
#include "game/player/PlayerMovement.h"
#include "game/player/PlayerStackController.h"
#include "game/player/RotateAround.h"
#include "game/player/StackSO.h"
#include "game/player/StackSystem.h"
#include "game/player/UpgradeCharacterSystem.h"

void RegisterPlayerGameTypes() {
    auto& registry = engine::TypeRegistry::Instance();
    registry.Register<PlayerMovement>("PlayerMovement");
    registry.Register<CursorFollower>("CursorFollower");
    registry.Register<LookatCamera>("LookatCamera");
    registry.Register<RotateAround>("RotateAround");
    registry.Register<ItemController>("ItemController");
    registry.Register<PlayerStackController>("PlayerStackController");
    registry.Register<AIStakeController>("AIStakeController");
    registry.Register<StackSystem>("StackSystem");
    // StackSO derives from Asset rather than Component, so it goes through RegisterAsset.
    registry.RegisterAsset<StackSO>("StackSO");
    registry.Register<UpgradeCharacterSystem>("UpgradeCharacterSystem");
}
