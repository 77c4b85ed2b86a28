/*
 * Runs test drives for a queue of customers, one ride at a time. A customer entering the trigger
 * joins test_customers and is sent to a wait point; a repeating check starts the TestDriveStarting
 * routine when the queue is not empty and no ride is on. The routine makes a car, seats the first
 * customer, lets the car follow its path for a fixed time, then brings the customer back as a
 * possible buyer and moves the queue up. isTestDriveStart is the lock between the check and the
 * routine.
 */
#include "game/assembly/TestDrivePlaceController.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/Path.h"
#include "engine/nav/PathFollower.h"
#include "engine/physics/Collider.h"
#include "engine/render/VirtualCamera.h"
#include "engine/store/ProgressStore.h"
#include "game/core/TagManager.h"
#include "game/presentation/CameraController.h"
#include "game/sales/CustomerAnimation.h"
#include "game/sales/CustomerController.h"

namespace {

// Puts a walking character somewhere at once: its agent, when it has one, is moved along.
void PutAt(engine::SceneObject& o, const engine::vec3& position) {
    o.SetPosition(position);
    if (auto* agent = o.GetComponent<engine::NavAgent>(); agent && agent->IsActiveAndEnabled()) agent->Warp(position);
}

constexpr const char* kOneTimeCameraKey = "testDriveOneTimeCamera";
constexpr const char* kRail3Key = "rail3";

} // namespace

void TestDrivePlaceController::Describe(engine::Fields<TestDrivePlaceController>& f) {
    f.State("test_customers", &TestDrivePlaceController::test_customers)
        .State("isTestDriveStart", &TestDrivePlaceController::isTestDriveStart)
        .Field("testDriveWaitPoints", &TestDrivePlaceController::testDriveWaitPoints)
        .Field("testCars", &TestDrivePlaceController::testCars)
        .Field("testStartPos", &TestDrivePlaceController::testStartPos)
        .Field("pathCreator", &TestDrivePlaceController::pathCreator)
        .Field("testFinished", &TestDrivePlaceController::testFinished)
        .Field("cam", &TestDrivePlaceController::cam)
        .State("drivingCar", &TestDrivePlaceController::drivingCar);
}

// An index past the end gives the last point: with 3 points, the customer at index 5 gets point 2,
// so a long queue gathers there.
engine::SceneObject* TestDrivePlaceController::WaitPoint(std::size_t index) const {
    if (testDriveWaitPoints.empty()) return nullptr;
    return testDriveWaitPoints[std::min(index, testDriveWaitPoints.size() - 1)].Get();
}

void TestDrivePlaceController::OnFirstFrame() {
    InvokeRepeating([this] { TestDriveCheck(); }, kFirstCheck, kCheckPeriod);
}

void TestDrivePlaceController::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& o = other.Owner();
    if (!o.CompareTag(TagManager::CUSTOMER_TAG)) return;
    auto* customer = o.GetComponent<CustomerController>();
    // isTestFinished is set below as soon as the customer joins, not after the ride, so entering
    // the trigger again does not queue the same customer twice.
    if (!customer || customer->isTestFinished) return;
    test_customers.emplace_back(&o);
    engine::Animator* anim = customer->Anim();
    if (anim) anim->SetBool(CustomerAnimation::kTestWalk, true);
    // The customer is already in the list, so size - 1 is its own index: the first in line goes to
    // point 0.
    customer->playerFollowingPosion = WaitPoint(test_customers.size() - 1);
    if (anim) anim->SetTrigger(CustomerAnimation::kTestEnter);
    customer->isTestFinished = true;
}

void TestDrivePlaceController::TestDriveCheck() {
    if (!isTestDriveStart && !test_customers.empty()) StartRoutine(TestDriveStarting());
}

engine::Routine TestDrivePlaceController::TestDriveStarting() {
    engine::World& world = GetWorld();
    engine::ProgressStore& store = world.Store();
    // The test is for the key's presence, not its value, so storing 0 is enough to show this
    // camera just once.
    if (!store.HasKey(kOneTimeCameraKey)) {
        store.SetInt(kOneTimeCameraKey, 0);
        if (CameraController* camera = CameraController::instance()) camera->ShowThisCameraFor3Sec(cam);
    }
    if (VoidEvent* e = testFinished.get()) e->Raise();
    // Raised before the first wait, so that checks made during the ride do not start a second one.
    isTestDriveStart = true;
    engine::SceneObject* model = ChooseTestCar();
    // The first in line is kept as a Ref for the whole ride, because the queue can grow and the
    // customer can vanish during the waits.
    const engine::Ref<engine::SceneObject> customerRef = test_customers.empty() ? engine::Ref<engine::SceneObject>()
                                                                               : test_customers.front();
    co_await engine::Wait(kStepWait);

    engine::SceneObject* start = testStartPos.Get();
    if (!model || !start) {
        // Without a car model or a start point the lock is released and the customer stays in the
        // queue, so a later check tries again.
        isTestDriveStart = false;
        co_return;
    }
    engine::SceneObject& car =
        world.Instantiate(*model, start->Position(), engine::EulerToQuat(engine::vec3(0.0f, 90.0f, 0.0f)), nullptr);
    drivingCar = &car;
    const engine::Ref<engine::SceneObject> carRef(&car);
    if (auto* follower = car.GetComponent<engine::PathFollower>()) {
        follower->SetPath(pathCreator);
        // The car stands still on its path until the customer is seated; kRideSpeed is set after
        // the next wait.
        follower->speed = 0.0f;
    }
    if (engine::SceneObject* o = customerRef.Get())
        if (auto* customer = o->GetComponent<CustomerController>()) {
            // The customer now heads for the car instead of its wait point, and has kStepWait to
            // get there before it is hidden.
            customer->playerFollowingPosion = carRef;
            if (engine::Animator* anim = customer->Anim()) anim->SetBool(CustomerAnimation::kTestWalk, true);
        }
    co_await engine::Wait(kStepWait);

    if (engine::SceneObject* o = customerRef.Get()) {
        // The customer rides as a seated copy of its figure; the record waits, out of sight.
        if (auto* customer = o->GetComponent<CustomerController>())
            if (engine::SceneObject* c = carRef.Get()) customer->SeatCopyIn(*c);
        o->SetActive(false);
    }
    if (engine::SceneObject* c = carRef.Get())
        if (auto* follower = c->GetComponent<engine::PathFollower>()) follower->speed = kRideSpeed;
    co_await engine::Wait(kRideTime);

    if (VoidEvent* e = testFinished.get()) e->Raise();
    if (engine::SceneObject* o = customerRef.Get()) {
        auto* customer = o->GetComponent<CustomerController>();
        if (customer) {
            customer->canCustomerBuyTestCar = true;
            // The car's position is read while the car still exists; it is destroyed further down,
            // so this order must stay.
            if (engine::SceneObject* c = carRef.Get()) PutAt(*o, c->Position());
            // This also replaces the reference to the ride car, which is about to go, as the
            // customer's target.
            customer->playerFollowingPosion = customer->testDriverBuyCarPos;
        }
        o->SetActive(true);
        if (customer)
            if (engine::Animator* anim = customer->Anim()) anim->SetTrigger(CustomerAnimation::kWalkToCar);
    }
    // The customer leaves the queue only now, so it holds index 0 during the ride and newcomers
    // get later wait points.
    test_customers.erase(std::remove(test_customers.begin(), test_customers.end(), customerRef), test_customers.end());
    if (engine::SceneObject* c = carRef.Get()) world.Destroy(*c);
    drivingCar.Reset();
    // Must follow the erase, since the wait points are given by the new indexes: the customer that
    // was at index 1 now gets point 0.
    SetThePositions();
    // The lock opens last, once the queue and drivingCar are ready for the next ride.
    isTestDriveStart = false;
}

engine::SceneObject* TestDrivePlaceController::ChooseTestCar() {
    engine::World& world = GetWorld();
    const int rail3 = world.Store().GetInt(kRail3Key, 0) > 0 ? 1 : 0;
    // The last demonstration car waits for the third rail; a place with only one car uses it anyway.
    const int count = static_cast<int>(testCars.size());
    // With 4 cars and no third rail, choices is max(1, 4 - 1 + 0) = 3, which leaves out index 3;
    // with the rail it is 4. A single car gives max(1, 0) = 1, and an empty list gives 0 and no
    // car.
    const int choices = count > 0 ? std::max(1, count - 1 + rail3) : 0;
    if (choices == 0) return nullptr;
    return testCars[static_cast<std::size_t>(world.random.Range(0, choices))].Get();
}

// Puts the waiting customers on their points at once instead of walking them there; an entry whose
// object is gone is skipped but still uses up its index.
void TestDrivePlaceController::SetThePositions() {
    for (std::size_t i = 0; i < test_customers.size(); ++i) {
        engine::SceneObject* o = test_customers[i].Get();
        engine::SceneObject* point = WaitPoint(i);
        if (o && point) PutAt(*o, point->Position());
    }
}
