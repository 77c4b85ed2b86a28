// The autopilot's walking on small floors: around a wall, out of a stall against something the
// plan cannot see, and around the zones it keeps out of. The player is stood in by a point that
// moves at walking speed under the joystick and cannot pass solid boxes.
#include "app/autopilot/Walker.h"

#include "engine/core/World.h"
#include "engine/nav/NavFloor.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MovingBody.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kSpeed = 5.0f;
constexpr float kRadius = 0.4f;

struct Box {
    vec3 min;
    vec3 max;
    bool Holds(const vec3& p, float margin) const {
        return p.x > min.x - margin && p.x < max.x + margin && p.z > min.z - margin && p.z < max.z + margin;
    }
};

class WalkerFloor : public ::testing::Test {
protected:
    WalkerFloor() {
        world.CreateObject("Floor").AddComponent<NavFloor>().size = vec2(20.0f, 20.0f);
    }

    // A solid box the point cannot pass; `hidden` puts it on a moving body, which the walker's
    // plan does not count as part of the floor (a car, a worker).
    void AddBlock(const vec3& center, const vec3& size, bool hidden = false) {
        SceneObject& o = world.CreateObject("Block");
        o.SetPosition(center);
        o.AddComponent<BoxCollider>().size = size;
        if (hidden) o.AddComponent<MovingBody>();
        blocks.push_back({center - size * 0.5f, center + size * 0.5f});
    }

    // Walks from `from` towards `to` for at most `seconds`; answers where it ended.
    vec3 Walk(vec3 from, const vec3& to, float seconds, const std::vector<NavBox>& avoid = {}) {
        vec3 p = from;
        for (int frame = 0; frame < static_cast<int>(seconds / kFrame); ++frame) {
            if (std::hypot(p.x - to.x, p.z - to.z) < 0.3f) break;
            const vec2 stick = walker.Steer(world, p, to, avoid);
            EXPECT_LE(glm::length(stick), 1.0001f);
            const vec3 next = p + vec3(stick.x, 0.0f, stick.y) * kSpeed * kFrame;
            bool blocked = false;
            for (const Box& b : blocks) blocked = blocked || b.Holds(next, kRadius);
            if (!blocked) p = next;
            for (const NavBox& a : avoid)
                if (p.x > a.min.x && p.x < a.max.x && p.z > a.min.z && p.z < a.max.z) ++stepsInAvoided;
            world.Step(kFrame);
        }
        return p;
    }

    World world;
    autopilot::Walker walker;
    std::vector<Box> blocks;
    int stepsInAvoided = 0;
};

float Flat(const vec3& a, const vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

TEST_F(WalkerFloor, GoesAroundAWallInTheWay) {
    AddBlock(vec3(0.0f, 1.0f, -1.0f), vec3(0.5f, 2.0f, 14.0f));  // from z = -8 to 6
    world.Step(kFrame);
    const vec3 end = Walk(vec3(-5.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f), 15.0f);
    EXPECT_LT(Flat(end, vec3(5.0f, 0.0f, 0.0f)), 0.3f);
    // Around the wall's open end, not through it.
    EXPECT_GE(walker.Corners().size(), 2u);
    EXPECT_EQ(walker.SideSteps(), 0) << "a wall it can see needs no side-step";
}

TEST_F(WalkerFloor, StuckAgainstWhatThePlanCannotSeeItPlansAgainThenSideSteps) {
    AddBlock(vec3(0.0f, 1.0f, 0.0f), vec3(1.0f, 2.0f, 1.0f), true);
    world.Step(kFrame);
    const vec3 end = Walk(vec3(-5.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f), 15.0f);
    EXPECT_LT(Flat(end, vec3(5.0f, 0.0f, 0.0f)), 0.3f);
    EXPECT_GE(walker.Replans(), 2) << "a second of no headway plans again";
    EXPECT_GE(walker.SideSteps(), 1) << "a plan that leads into the same stall gives way to a side-step";
}

TEST_F(WalkerFloor, KeepsOutOfAvoidedZonesWhileThereIsAWayAround) {
    world.Step(kFrame);
    const std::vector<NavBox> avoid = {{vec3(-1.0f, 0.0f, -2.0f), vec3(1.0f, 1.0f, 2.0f)}};
    const vec3 end = Walk(vec3(-5.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f), 15.0f, avoid);
    EXPECT_LT(Flat(end, vec3(5.0f, 0.0f, 0.0f)), 0.3f);
    EXPECT_EQ(stepsInAvoided, 0);
}

TEST_F(WalkerFloor, CrossesAnAvoidedZoneThatClosesTheOnlyWay) {
    world.Step(kFrame);
    // Across the whole floor: the zone is crossed rather than the goal given up.
    const std::vector<NavBox> avoid = {{vec3(-1.0f, 0.0f, -12.0f), vec3(1.0f, 1.0f, 12.0f)}};
    const vec3 end = Walk(vec3(-5.0f, 0.0f, 0.0f), vec3(5.0f, 0.0f, 0.0f), 15.0f, avoid);
    EXPECT_LT(Flat(end, vec3(5.0f, 0.0f, 0.0f)), 0.3f);
    EXPECT_GT(stepsInAvoided, 0);
}

}  // namespace
