/*
 * Adds the economy components to the shared type registry, each under a string equal to its class
 * name. A type must be registered here before it can be looked up by that name, so a new economy
 * component needs its own line.
 */
#include "engine/core/ComponentType.h"
#include "game/GameTypes.h"
#include "game/economy/BuyAITrigger.h"
#include "game/economy/BuyExtraCarriage.h"
#include "game/economy/BuyMachines.h"
#include "game/economy/BuyPlaceTrigger.h"
#include "game/economy/MoneyManager.h"
#include "game/economy/MoneyMovement.h"
#include "game/economy/MoneyTransformer.h"

void RegisterEconomyGameTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<MoneyManager>("MoneyManager");
    types.Register<MoneyMovement>("MoneyMovement");
    types.Register<MoneyTransformer>("MoneyTransformer");
    types.Register<BuyPlaceTrigger>("BuyPlaceTrigger");
    types.Register<BuyMachines>("BuyMachines");
    types.Register<BuyExtraCarriage>("BuyExtraCarriage");
    types.Register<BuyAITrigger>("BuyAITrigger");
}
