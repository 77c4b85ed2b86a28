#include "game/sales/CustomerController.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "game/assembly/CarGoParking.h"

void CustomerController::Describe(engine::Fields<CustomerController>& f) {
    f.State("target", &CustomerController::target)
        .State("playerFollowingPosion", &CustomerController::playerFollowingPosion)
        .State("carGoParking", &CustomerController::carGoParking)
        .Field("customerType", &CustomerController::customerType)
        .EnumNames(CustomerTypeNames())
        .State("testDriverBuyCarPos", &CustomerController::testDriverBuyCarPos)
        .State("canCustomerBuyTestCar", &CustomerController::canCustomerBuyTestCar)
        .Field("testUI", &CustomerController::testUI)
        .State("moneyEarnAmount", &CustomerController::moneyEarnAmount)
        .State("isTestFinished", &CustomerController::isTestFinished)
        .State("isSellReady", &CustomerController::isSellReady)
        .State("doing", &CustomerController::doing)
        .State("served", &CustomerController::served);
}

engine::Animator* CustomerController::Anim() const {
    return Owner().GetComponentInChildren<engine::Animator>();
}

void CustomerController::ShowTestUI(bool shown) {
    if (engine::SceneObject* badge = testUI.Get()) badge->SetActive(shown);
}

void CustomerController::OnFirstFrame() {
    ShowTestUI(false);
}
