#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "engine/routine/Routine.h"
#include "game/core/CarType.h"
#include "game/core/VoidEvent.h"

namespace engine {
class Collider;
class SceneObject;
} // namespace engine

class MoneyManager;
class CustomerController;

// The cash desk. Every car that leaves for parking has its customer made here; customers walk to
// the queue spots; while the player stands at the desk (one ready customer every 0.21 s) or a
// hired cashier works it (every 3 s), ready customers pay their bills onto the desk's money pile
// and walk off to their car, or to the test-drive place first.
class CashDeskController : public engine::Component {
public:
    using VoidEvent = EventScripts::GameAssets::GameEvents::VoidEvent;

    static CashDeskController* instance() { return instance_.Get(); }

    // Created and not yet served, in creation order.
    std::vector<engine::Ref<engine::SceneObject>> customers;
    std::vector<engine::Ref<engine::SceneObject>> customerOrder;
    std::vector<engine::Ref<engine::SceneObject>> customerPrefs;
    engine::Ref<engine::SceneObject> customerCreateTransform;
    engine::Ref<MoneyManager> moneyManager;
    std::shared_ptr<VoidEvent> cashDeskEvent;
    std::shared_ptr<VoidEvent> testCustomerCreated;
    float _waitTime = 0.21f;
    engine::RoutineHandle _playerOnSell;
    engine::Ref<engine::SceneObject> carTestPlace;
    bool _isAiBuyed = false;
    bool _isInTrigger = false;

    static void Describe(engine::Fields<CashDeskController>& f);

    void CreateCustomer(CarType carType, engine::SceneObject& car);
    void CreateCustomerForTestDriver(engine::Ref<engine::SceneObject> testCarTransform, CarType carType);
    // A random customer character (null when the scene gives none).
    engine::SceneObject* GetCustomer();
    static int MoneyEarnAmountForNormalCars(CarType carType);
    static int MoneyEarnAmountForTESTCars(CarType carType);
    void CashAIBuyed();
    void CheckAICashier();
    engine::Routine CollectCustomers();
    engine::Routine CollectCustomerAI();

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    // The common start of both kinds: the copy, its place in the list and its queue spot.
    CustomerController* NewCustomer();
    // One sale. A customer that is no longer waiting (served meanwhile by the other routine, or
    // gone) is passed over: each customer is served once.
    bool Serve(const engine::Ref<engine::SceneObject>& customer);

    static inline engine::Ref<CashDeskController> instance_;
};
