#include "engine/core/World.h"
#include "engine/data/EngineTypes.h"
#include "game/GameTypes.h"
#include "game/presentation/WheelRoller.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using engine::SceneObject;
using engine::vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kRadius = 0.35f;

// A vehicle with one wheel of kRadius standing on the floor.
struct Rig {
    engine::World world;
    SceneObject& vehicle = world.CreateObject("Truck");
    SceneObject& wheel = world.CreateObject("Wheel", &vehicle);
    WheelRoller* roller = nullptr;

    Rig(float vehicleYaw, const vec3& wheelEuler, RotateAxis axle) {
        world.log.enabled = false;
        vehicle.SetLocalEulerAngles(vec3(0.0f, vehicleYaw, 0.0f));
        wheel.SetLocalPosition(vec3(0.8f, kRadius, 0.5f));
        wheel.SetLocalEulerAngles(wheelEuler);
        wheel.SetLocalScale(vec3(0.7f, 0.12f, 0.7f)); // a wheel's look, not its turning
        roller = &vehicle.AddComponent<WheelRoller>();
        roller->radius = kRadius;
        roller->axle = axle;
        roller->wheels.emplace_back(&wheel);
        world.Step(kFrame);
    }

    // Moves the vehicle by `step` and runs a frame; answers how far the material point of the
    // wheel that touched the floor before the frame has moved.
    float SlipOfContactPoint(const vec3& step) {
        const vec3 contact = wheel.Position() - vec3(0.0f, kRadius, 0.0f);
        const vec3 local = wheel.InverseTransformPoint(contact);
        vehicle.SetPosition(vehicle.Position() + step);
        world.Step(kFrame);
        return glm::length(wheel.TransformPoint(local) - contact);
    }
};

struct RollCase {
    std::string name;
    float vehicleYaw;
    vec3 wheelEuler;
    RotateAxis axle;
    vec3 step; // per frame, in the world
};

void PrintTo(const RollCase& c, std::ostream* os) { *os << c.name; }

class WheelRollerTest : public ::testing::TestWithParam<RollCase> {
protected:
    void SetUp() override {
        engine::RegisterEngineTypes();
        RegisterGameTypes();
    }
};

TEST_P(WheelRollerTest, TheWheelRollsWithoutSlipping) {
    const RollCase& c = GetParam();
    Rig rig(c.vehicleYaw, c.wheelEuler, c.axle);
    const float stepLength = glm::length(c.step);
    for (int frame = 0; frame < 30; ++frame) {
        // A point of a rolling wheel's rim leaves the floor on a cycloid: in a short step it
        // barely moves, where a wheel turned the wrong way (or not at all) drags it along by one
        // or two steps.
        EXPECT_LT(rig.SlipOfContactPoint(c.step), 0.15f * stepLength) << "frame " << frame;
    }
    EXPECT_NEAR(std::abs(rig.roller->rolled), 30.0f * stepLength, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Drives, WheelRollerTest,
    ::testing::Values(
        // The truck: the wheel model's axle (Y) laid along Z, driving along X.
        RollCase{"TruckOut", 0.0f, vec3(90.0f, 0.0f, 0.0f), RotateAxis::Y, vec3(0.05f, 0.0f, 0.0f)},
        RollCase{"TruckBack", 0.0f, vec3(90.0f, 0.0f, 0.0f), RotateAxis::Y, vec3(-0.05f, 0.0f, 0.0f)},
        // A car: the axle along X, driving forward along Z, the whole car turned on the floor.
        RollCase{"CarForward", 0.0f, vec3(0.0f), RotateAxis::X, vec3(0.0f, 0.0f, 0.04f)},
        RollCase{"TurnedCarForward", 90.0f, vec3(0.0f), RotateAxis::X, vec3(0.04f, 0.0f, 0.0f)},
        RollCase{"SlantedDrive", 30.0f, vec3(0.0f), RotateAxis::X,
                 vec3(0.04f * 0.5f, 0.0f, 0.04f * 0.8660254f)}),
    [](const ::testing::TestParamInfo<RollCase>& info) { return info.param.name; });

TEST_F(WheelRollerTest, SidewaysJumpsAndMovesWhileAwayTurnNothing) {
    Rig rig(0.0f, vec3(90.0f, 0.0f, 0.0f), RotateAxis::Y);
    const engine::quat start = rig.wheel.LocalRotation();
    auto unturned = [&] { return std::abs(glm::dot(rig.wheel.LocalRotation(), start)) > 0.99999f; };

    rig.vehicle.SetPosition(rig.vehicle.Position() + vec3(0.0f, 0.0f, 0.5f)); // along the axle
    rig.world.Step(kFrame);
    EXPECT_TRUE(unturned()) << "sideways";
    rig.vehicle.SetPosition(rig.vehicle.Position() + vec3(0.0f, 2.0f, 0.0f)); // lifted
    rig.world.Step(kFrame);
    EXPECT_TRUE(unturned()) << "lifted";
    rig.vehicle.SetPosition(rig.vehicle.Position() + vec3(WheelRoller::kTeleportDistance + 1.0f, 0.0f, 0.0f));
    rig.world.Step(kFrame);
    EXPECT_TRUE(unturned()) << "placed far away";
    rig.vehicle.SetActive(false);
    rig.vehicle.SetPosition(rig.vehicle.Position() + vec3(3.0f, 0.0f, 0.0f));
    rig.world.Step(kFrame);
    rig.vehicle.SetActive(true);
    rig.world.Step(kFrame);
    EXPECT_TRUE(unturned()) << "moved while inactive";
    EXPECT_EQ(rig.roller->rolled, 0.0f);

    // A lost wheel is skipped; the others still turn.
    SceneObject& other = rig.world.CreateObject("Other", &rig.vehicle);
    other.SetLocalEulerAngles(vec3(90.0f, 0.0f, 0.0f));
    rig.roller->wheels.emplace_back(&other);
    rig.world.Destroy(rig.wheel);
    rig.world.Step(kFrame);
    const engine::quat before = other.LocalRotation();
    rig.vehicle.SetPosition(rig.vehicle.Position() + vec3(0.1f, 0.0f, 0.0f));
    rig.world.Step(kFrame);
    EXPECT_LT(std::abs(glm::dot(other.LocalRotation(), before)), 0.9999f);
    EXPECT_NEAR(std::abs(rig.roller->rolled), 0.1f, 1e-4f);
}

} // namespace
