/*
 * Makes the sales components and the customer's animation state behaviours known to the engine,
 * each under a string that matches its class name. The string is separate from the C++ name, so
 * renaming a class leaves its registered name as it was until the string is edited too.
 */
#include "engine/anim/StateBehaviourRegistry.h"
#include "engine/core/ComponentType.h"
#include "game/GameTypes.h"
#include "game/sales/CashDeskController.h"
#include "game/sales/CashierAI.h"
#include "game/sales/CustomerController.h"
#include "game/sales/CustomerStates.h"

void RegisterSalesGameTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<CashDeskController>("CashDeskController");
    types.Register<CustomerController>("CustomerController");
    types.Register<CashierAI>("CashierAI");
    auto& behaviours = engine::StateBehaviourRegistry::Instance();
    behaviours.Register<AICustomerGoesLine>("AICustomerGoesLine");
    behaviours.Register<AICustomerTestWalking>("AICustomerTestWalking");
    behaviours.Register<AICustomerFollowingIdle>("AICustomerFollowingIdle");
    behaviours.Register<AICustomerFollowingWalking>("AICustomerFollowingWalking");
    behaviours.Register<AICustomerGoesCar>("AICustomerGoesCar");
}
