#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "engine/routine/Routine.h"
#include "game/core/VoidEvent.h"

namespace engine {
class Collider;
class Path;
class SceneObject;
class VirtualCamera;
} // namespace engine

// The test-drive place. Test customers who have paid line up at its wait points; one at a time,
// the first in line walks to a demonstration car made at the start of the route, rides it for
// 4.5 s, and is then set down where the car is, to walk to the parked car made for it and buy it.
// The first test drive ever also shows the place's camera view, once.
class TestDrivePlaceController : public engine::Component {
public:
    using VoidEvent = EventScripts::GameAssets::GameEvents::VoidEvent;

    static constexpr float kFirstCheck = 1.0f;
    static constexpr float kCheckPeriod = 3.0f;
    static constexpr float kStepWait = 1.5f;
    static constexpr float kRideTime = 4.5f;
    static constexpr float kRideSpeed = 3.2f;

    std::vector<engine::Ref<engine::SceneObject>> test_customers;
    bool isTestDriveStart = false;
    std::vector<engine::Ref<engine::SceneObject>> testDriveWaitPoints;
    std::vector<engine::Ref<engine::SceneObject>> testCars;
    engine::Ref<engine::SceneObject> testStartPos;
    std::shared_ptr<engine::Path> pathCreator;
    std::shared_ptr<VoidEvent> testFinished;
    engine::Ref<engine::VirtualCamera> cam;
    // The demonstration car of the drive under way (for a reader of the world dump).
    engine::Ref<engine::SceneObject> drivingCar;

    static void Describe(engine::Fields<TestDrivePlaceController>& f);

    void TestDriveCheck();
    engine::Routine TestDriveStarting();
    void SetThePositions();
    // The demonstration car for the next drive: a random one of testCars, the last of them only
    // once the third rail is unlocked ("rail3").
    engine::SceneObject* ChooseTestCar();

    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;

private:
    // Where a test customer goes to get into the parked car it will buy: the car's entry point,
    // or the car itself when it has none.
    static engine::Ref<engine::SceneObject> WayIntoCar(const engine::Ref<engine::SceneObject>& car);

    // Wait point `index`; more customers than points share the last one.
    engine::SceneObject* WaitPoint(std::size_t index) const;
};
