/*
 * Enters the core game types into the process's one type registry, each under a string name. Four
 * types go in through Register, and the channels, variables and their bases through RegisterAsset.
 * BoolReference and FloatReference have no entry, being plain structs that derive from no asset
 * base.
 */
#include "engine/core/ComponentType.h"
#include "game/GameTypes.h"
#include "game/core/BoolEvent.h"
#include "game/core/BoolVariable.h"
#include "game/core/FloatEvent.h"
#include "game/core/FloatVariable.h"
#include "game/core/GameAsset.h"
#include "game/core/GameChannel.h"
#include "game/core/GameEvent.h"
#include "game/core/GameVariable.h"
#include "game/core/IntEvent.h"
#include "game/core/IntVariable.h"
#include "game/core/PoolSystem.h"
#include "game/core/VariableSetter.h"
#include "game/core/Vector2Event.h"
#include "game/core/Vector2Variable.h"
#include "game/core/Vector3Event.h"
#include "game/core/Vector3Variable.h"
#include "game/core/VoidEvent.h"
#include "game/core/GameManager.h"
#include "game/core/UIManager.h"
#include "game/core/UISecondManager.h"

// The using directive is for VoidEvent, which lives in that namespace, while BoolEvent and
// FloatEvent are global; keeping it inside the function spares the rest of the file.
void RegisterCoreGameTypes() {
    using namespace EventScripts::GameAssets::GameEvents;
    // Bound by reference, so that the entries land in the shared instance.
    auto& registry = engine::TypeRegistry::Instance();

    // The string is separate from the C++ name: Managers::UIManager is registered without its
    // namespace. Renaming a class therefore leaves its registered name alone.
    registry.Register<Managers::UIManager>("UIManager");
    registry.Register<GameManager>("GameManager");
    registry.Register<UISecondManager>("UISecondManager");
    registry.Register<PoolSystem>("PoolSystem");

    // The abstract bases are named too, so that a load error can say "is not a GameVariable";
    // they cannot be created from data.
    registry.RegisterAsset<GameAsset>("GameAsset");
    registry.RegisterAsset<GameChannel>("GameChannel");
    registry.RegisterAsset<GameEvent>("GameEvent");
    registry.RegisterAsset<VoidEvent>("VoidEvent");
    registry.RegisterAsset<IntEvent>("IntEvent");
    registry.RegisterAsset<BoolEvent>("BoolEvent");
    registry.RegisterAsset<FloatEvent>("FloatEvent");
    registry.RegisterAsset<Vector2Event>("Vector2Event");
    registry.RegisterAsset<Vector3Event>("Vector3Event");

    // GameVariable is the base that BoolVariable's Describe inherits its fields from.
    registry.RegisterAsset<GameVariable>("GameVariable");
    registry.RegisterAsset<BoolVariable>("BoolVariable");
    registry.RegisterAsset<FloatVariable>("FloatVariable");
    registry.RegisterAsset<IntVariable>("IntVariable");
    registry.RegisterAsset<Vector2Variable>("Vector2Variable");
    registry.RegisterAsset<Vector3Variable>("Vector3Variable");
    registry.RegisterAsset<VariableSetter>("VariableSetter");
}
