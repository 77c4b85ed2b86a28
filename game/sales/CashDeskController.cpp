/*
 * Creates customers, gives each a queue spot and a payment, and serves them once they report
 * ready. NewCustomer makes the copy, and the two Create methods add what differs between a normal
 * buyer and a test driver. Two coroutines work the queue: one runs while the player stands in the
 * trigger, the other is started by a repeating check once a cashier is hired. Both walk a snapshot
 * of the customers list and hand each entry to Serve, the one place here that removes entries, so
 * they can run side by side.
 */
#include "game/sales/CashDeskController.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/assembly/CarBoughtController.h"
#include "game/assembly/CarGoParking.h"
#include "game/core/TagManager.h"
#include "game/economy/MoneyManager.h"
#include "game/sales/CustomerAnimation.h"
#include "game/sales/CustomerController.h"

namespace {

constexpr float kCashierFirstCheck = 2.0f;
constexpr float kCashierPeriod = 3.0f;

} // namespace

void CashDeskController::Describe(engine::Fields<CashDeskController>& f) {
    f.State("customers", &CashDeskController::customers)
        .Field("customerOrder", &CashDeskController::customerOrder)
        .Field("customerPrefs", &CashDeskController::customerPrefs)
        .Field("customerCreateTransform", &CashDeskController::customerCreateTransform)
        .Field("cashDeskEvent", &CashDeskController::cashDeskEvent)
        .Field("testCustomerCreated", &CashDeskController::testCustomerCreated)
        .Field("carTestPlace", &CashDeskController::carTestPlace)
        .State("_isAiBuyed", &CashDeskController::_isAiBuyed)
        .State("_isInTrigger", &CashDeskController::_isInTrigger);
    f.Method("CashAIBuyed", &CashDeskController::CashAIBuyed);
}

void CashDeskController::OnCreate() {
    // The first desk keeps the instance and a later one leaves it alone; OnDestroy likewise clears
    // it only for the desk that holds it.
    if (!instance_) instance_ = this;
}

void CashDeskController::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
}

void CashDeskController::OnFirstFrame() {
    moneyManager = Owner().GetComponentInChildren<MoneyManager>();
    InvokeRepeating([this] { CheckAICashier(); }, kCashierFirstCheck, kCashierPeriod);
}

engine::SceneObject* CashDeskController::GetCustomer() {
    if (customerPrefs.empty()) return nullptr;
    // The upper bound has to be exclusive, since the result indexes the list directly.
    const int i = GetWorld().random.Range(0, static_cast<int>(customerPrefs.size()));
    return customerPrefs[static_cast<std::size_t>(i)].Get();
}

int CashDeskController::MoneyEarnAmountForNormalCars(CarType carType) {
    switch (carType) {
    case CarType::car1: return 2;
    case CarType::car2: return 3;
    case CarType::car3: return 4;
    case CarType::car4: return 5;
    }
    return 1;
}

int CashDeskController::MoneyEarnAmountForTESTCars(CarType carType) {
    switch (carType) {
    case CarType::car1:
    case CarType::car2:
    case CarType::car3:
    case CarType::car4: return 3;
    }
    return 1;
}

CustomerController* CashDeskController::NewCustomer() {
    engine::SceneObject* character = GetCustomer();
    engine::SceneObject* origin = customerCreateTransform.Get();
    if (!character || !origin) return nullptr;
    engine::SceneObject& copy =
        GetWorld().Instantiate(*character, origin->Position(), engine::kIdentityRotation, nullptr);
    customers.emplace_back(&copy);
    auto* customer = copy.GetComponent<CustomerController>();
    if (!customer) return nullptr;
    // More customers than spots would index past the list: the late ones share the last spot.
    if (!customerOrder.empty()) {
        // The copy is already in the list, so its size is at least 1 and the subtraction cannot
        // wrap. With 4 spots, the second customer gets index 1 and the sixth gets min(6, 4) - 1 =
        // 3.
        const std::size_t spot = std::min(customers.size(), customerOrder.size()) - 1;
        customer->target = customerOrder[spot];
    }
    if (engine::Animator* anim = customer->Anim()) anim->SetBool(CustomerAnimation::kGoingLine, true);
    return customer;
}

void CashDeskController::CreateCustomer(CarType carType, engine::SceneObject& car) {
    CustomerController* customer = NewCustomer();
    if (!customer) return;
    customer->ShowTestUI(false);
    if (auto* bought = car.GetComponentInChildren<CarBoughtController>()) customer->playerFollowingPosion = bought->carEnterPos;
    customer->carGoParking = car.GetComponent<CarGoParking>();
    customer->moneyEarnAmount = MoneyEarnAmountForNormalCars(carType);
}

void CashDeskController::CreateCustomerForTestDriver(engine::Ref<engine::SceneObject> testCarTransform,
                                                     CarType carType) {
    // Raised before the customer is made, so it goes out even when NewCustomer then gives null.
    if (VoidEvent* e = testCustomerCreated.get()) e->Raise();
    CustomerController* customer = NewCustomer();
    if (!customer) return;
    customer->customerType = CustomerType::test;
    customer->testDriverBuyCarPos = testCarTransform;
    customer->ShowTestUI(true);
    customer->moneyEarnAmount = MoneyEarnAmountForTESTCars(carType);
}

void CashDeskController::CashAIBuyed() {
    _isAiBuyed = true;
}

void CashDeskController::CheckAICashier() {
    // Each run makes a single pass. Passes can overlap: serving 15 customers at 0.21 s each takes
    // 3.15 s, longer than the 3 s period, and Serve then passes over entries the other run has
    // removed.
    if (_isAiBuyed && !customers.empty()) StartRoutine(CollectCustomerAI());
}

// Looks the entry up in the live list because callers walk a copy that may be out of date. False
// means nothing was changed, so the callers go on to the next entry without waiting.
bool CashDeskController::Serve(const engine::Ref<engine::SceneObject>& entry) {
    const auto it = std::find(customers.begin(), customers.end(), entry);
    if (it == customers.end()) return false;
    engine::SceneObject* object = entry.Get();
    auto* customer = object ? object->GetComponent<CustomerController>() : nullptr;
    if (!customer || !customer->isSellReady) return false;
    engine::Animator* anim = customer->Anim();
    if (customer->customerType == CustomerType::test) {
        // The new target must be in place before the animator moves on, because AICustomerGoesLine
        // copies it when its state is entered.
        customer->target = carTestPlace;
        if (anim) {
            anim->SetTrigger(CustomerAnimation::kGoTestPlace);
            anim->SetBool(CustomerAnimation::kGoingLine, true);
        }
    } else if (anim) {
        anim->SetTrigger(CustomerAnimation::kEnterCar);
    }
    customer->served = true;
    if (MoneyManager* pile = moneyManager.Get()) pile->MoneyCreaterRacing(customer->moneyEarnAmount);
    // Nothing above touches the list (the pile's first bill lands without calling back here).
    customers.erase(it);
    // Raised after the erase, so a handler that reads the list no longer finds this customer.
    if (VoidEvent* e = cashDeskEvent.get()) e->Raise();
    return true;
}

engine::Routine CashDeskController::CollectCustomers() {
    while (true) {
        if (!_isInTrigger) co_return;
        // A copy is walked because Serve erases from customers and new ones can be added during
        // the waits, either of which could invalidate a live iterator. Late arrivals are picked up
        // by the next pass.
        const std::vector<engine::Ref<engine::SceneObject>> pass = customers;
        for (const auto& entry : pass) {
            if (!_isInTrigger) co_return;
            if (Serve(entry)) co_await engine::Wait(_waitTime);
        }
        // Runs even when nobody was ready; without it such a pass would repeat forever without
        // yielding.
        co_await engine::Wait(_waitTime);
    }
}

engine::Routine CashDeskController::CollectCustomerAI() {
    const std::vector<engine::Ref<engine::SceneObject>> pass = customers;
    for (const auto& entry : pass)
        if (Serve(entry)) co_await engine::Wait(_waitTime);
}

void CashDeskController::OnTriggerEnter(engine::Collider& other) {
    if (!other.Owner().CompareTag(TagManager::PLAYER_TAG)) return;
    _isInTrigger = true;
    // Stopping the earlier routine first keeps a second enter without an exit from leaving two
    // player routines running.
    StopRoutine(_playerOnSell);
    _playerOnSell = StartRoutine(CollectCustomers());
}

void CashDeskController::OnTriggerExit(engine::Collider& other) {
    if (!other.Owner().CompareTag(TagManager::PLAYER_TAG)) return;
    StopRoutine(_playerOnSell);
    _isInTrigger = false;
}
