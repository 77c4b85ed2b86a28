/*
 * Registers a customer's record and handles its visible figure: finding the animator, switching
 * the badge and building the seated copy that rides in a car. SeatCopyIn does most of the work,
 * fitting the copy's local scale and position to the scale of the car.
 */
#include "game/sales/CustomerController.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "game/sales/CustomerAnimation.h"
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

engine::SceneObject* CustomerController::SeatCopyIn(engine::SceneObject& car) const {
    engine::Animator* anim = Anim();
    if (!anim) return nullptr;
    const engine::SceneObject* seat = car.Find(kDriverSeat);
    // The figure's hips (at kHipHeight of it) on the seat's top, its feet folded forward.
    constexpr float kHipHeight = 0.78f;
    constexpr float kSeatTop = 0.07f;
    // Without a seat the point is 0.78 * 0.55 = 0.429 above the car's origin, which the offset
    // below takes off again at car scale 1, leaving the figure 0.07 up.
    const engine::vec3 seatPoint =
        seat ? car.InverseTransformPoint(seat->Position()) : engine::vec3(0.0f, kHipHeight * kRiderScale, 0.0f);
    engine::SceneObject& rider = GetWorld().Instantiate(anim->Owner(), &car);
    rider.name = "Rider";
    rider.SetLocalRotation(engine::kIdentityRotation);
    // The car's scale would stretch the figure: undo it, then draw the figure at rider scale.
    const engine::vec3 carScale = glm::max(car.LocalScale(), engine::vec3(1e-4f));
    // In a car of scale 2 the local scale is 0.55 / 2 = 0.275, which the car brings back to 0.55.
    // The 1e-4 floor above keeps the division away from zero.
    rider.SetLocalScale(engine::vec3(kRiderScale) / carScale);
    // Lowers the figure's origin so that its hips, not its feet, meet the seat: 0.07 - 0.429 =
    // -0.359, divided by the car's scale to turn it into the car's local units.
    rider.SetLocalPosition(seatPoint + engine::vec3(0.0f, (kSeatTop - kHipHeight * kRiderScale) / carScale.y, 0.0f));
    if (auto* a = rider.GetComponent<engine::Animator>()) a->SetTrigger(CustomerAnimation::kSitInCar);
    return &rider;
}

void CustomerController::OnFirstFrame() {
    // Hides the badge on test customers too; AICustomerGoesLine shows it for them on entering and
    // leaving its state.
    ShowTestUI(false);
}
