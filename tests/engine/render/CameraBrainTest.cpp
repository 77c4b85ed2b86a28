/*
 * Drives a World by hand in 1/60 s steps and checks which virtual camera a CameraBrain takes as
 * live and how the main camera gets to it. The fixture's world holds a main camera with a brain
 * and two virtual cameras, and has run one step before a test body starts. Tests then change
 * priority, activation or targets, step again, and read the main object's transform, the field of
 * view and the live camera. The last two tests build worlds of their own, because there the
 * virtual cameras must exist before the brain does.
 */
#include "engine/render/CameraBrain.h"

#include "engine/core/World.h"
#include "engine/data/EngineTypes.h"
#include "engine/render/Camera.h"
#include "engine/render/VirtualCamera.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Compares each axis on its own, so a failure names the axis that is off; the tolerance is per
// component, not a distance.
void ExpectNear(const vec3& a, const vec3& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Members initialise in declaration order: world must come first because the others are created in
// it, and follow is activated before show. With priorities 10 and 1, follow wins the constructor's
// step, so tests begin with it live and no blend running.
struct CameraBrainTest : ::testing::Test {
    World world;
    SceneObject& main = world.CreateObject("Main Camera");
    Camera& camera = main.AddComponent<Camera>();
    CameraBrain& brain = main.AddComponent<CameraBrain>();
    VirtualCamera& follow = MakeVirtual("Follow", vec3(0, 10, -10), 10, 60);
    VirtualCamera& show = MakeVirtual("Show", vec3(20, 5, 0), 1, 40);

    CameraBrainTest() {
        RegisterEngineTypes();
        camera.isMain = true;
        world.Step(kFrame);
    }

    VirtualCamera& MakeVirtual(const char* name, vec3 at, int priority, float fov) {
        SceneObject& o = world.CreateObject(name);
        o.SetPosition(at);
        auto& v = o.AddComponent<VirtualCamera>();
        v.priority = priority;
        v.fieldOfView = fov;
        return v;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
};

} // namespace

TEST_F(CameraBrainTest, FirstLiveCameraCutsAtOnce) {
    EXPECT_EQ(brain.LiveCamera(), &follow);
    ExpectNear(main.Position(), vec3(0, 10, -10));
    EXPECT_FLOAT_EQ(camera.fieldOfView, 60);
    EXPECT_FALSE(brain.IsBlending());
}

// The step that switches shows the old pose, so blend time counts from the next one: 15 steps are
// 0.25 of 0.5 s, giving position (10, 7.5, -5) and field of view (60 + 40) / 2 = 50.
TEST_F(CameraBrainTest, HigherPriorityTakesOverWithAHalfSecondBlendAndGivesBack) {
    const vec3 a(0, 10, -10);
    const vec3 b(20, 5, 0);
    show.priority = 15;
    world.Step(kFrame); // the switch: the blend starts where the camera was
    EXPECT_EQ(brain.LiveCamera(), &show);
    EXPECT_TRUE(brain.IsBlending());
    ExpectNear(main.Position(), a);
    Steps(15); // half-way in time is half-way in place for an ease in and out
    ExpectNear(main.Position(), (a + b) * 0.5f);
    EXPECT_NEAR(camera.fieldOfView, 50, 1e-3f);
    // 29 steps after the switch is about 0.483 s, so the blend must still be running and short of
    // its goal.
    Steps(14);
    EXPECT_TRUE(brain.IsBlending());
    EXPECT_GT(glm::length(main.Position() - b), 1e-3f);
    world.Step(kFrame); // 0.5 s after the switch
    EXPECT_FALSE(brain.IsBlending());
    ExpectNear(main.Position(), b);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 40);

    show.priority = 1; // back to the follow camera the same way
    world.Step(kFrame);
    EXPECT_EQ(brain.LiveCamera(), &follow);
    ExpectNear(main.Position(), b);
    Steps(30);
    ExpectNear(main.Position(), a);
    EXPECT_FALSE(brain.IsBlending());
}

// Measures the distance gained per frame over the 30 frames of the blend. Linear motion would make
// the first and middle gains equal; the ease must make the first less than a fifth of the middle
// one, while still advancing every frame.
TEST_F(CameraBrainTest, EaseStartsAndEndsSlowly) {
    show.priority = 15;
    world.Step(kFrame);
    float last = 0;
    float firstStep = 0;
    float middleStep = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        world.Step(kFrame);
        const float travelled = glm::length(main.Position() - vec3(0, 10, -10));
        if (frame == 1) firstStep = travelled - last;
        if (frame == 15) middleStep = travelled - last;
        EXPECT_GT(travelled, last);
        last = travelled;
    }
    EXPECT_LT(firstStep * 5, middleStep);
}

TEST_F(CameraBrainTest, BlendFollowsAMovingTargetAndLooksAtIt) {
    SceneObject& player = world.CreateObject("Player");
    SceneObject& car = world.CreateObject("Car");
    car.SetPosition(vec3(30, 0, 30));
    show.follow = Ref<SceneObject>(&player);
    show.followOffset = vec3(0, 8, -6);
    show.lookAt = Ref<SceneObject>(&car);
    show.priority = 20;
    // The switch takes one step and the blend 30, so 40 frames leave several in which the settled
    // camera must keep tracking. The player ends at x = 4, which puts the camera at (4, 8, -6).
    for (int i = 0; i < 40; ++i) {
        player.Translate(vec3(0.1f, 0, 0));
        world.Step(kFrame);
    }
    ExpectNear(main.Position(), player.Position() + vec3(0, 8, -6));
    ExpectNear(main.Forward(), glm::normalize(car.Position() - main.Position()));
}

// Follow and other share priority 10, so activation order decides between them; show, at 1, can
// win only once both are gone.
TEST_F(CameraBrainTest, TieGoesToTheLatestActivatedAndLosingTheLiveOneFallsBack) {
    VirtualCamera& other = MakeVirtual("Other", vec3(-5, 3, 0), 10, 60);
    brain.defaultBlend = 0; // cuts, to read the choice at once
    world.Step(kFrame);
    EXPECT_EQ(brain.LiveCamera(), &other);
    follow.Owner().SetActive(false);
    follow.Owner().SetActive(true); // active again: now the latest
    world.Step(kFrame);
    EXPECT_EQ(brain.LiveCamera(), &follow);
    world.Destroy(follow.Owner());
    // Destruction takes effect at the end of a frame, so the second step is the first to choose
    // with follow gone.
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_EQ(brain.LiveCamera(), &other);
    ExpectNear(main.Position(), vec3(-5, 3, 0));
    // Only the component is switched off here, its object stays active; that alone must take it
    // out of the choice.
    other.SetEnabled(false);
    world.Step(kFrame);
    EXPECT_EQ(brain.LiveCamera(), &show);
}

// The virtual camera is activated when no brain exists to notice it, so the brain has to find it
// when it joins later.
TEST_F(CameraBrainTest, CamerasActiveBeforeTheBrainAreFound) {
    World w;
    SceneObject& v = w.CreateObject("Early");
    v.SetPosition(vec3(1, 2, 3));
    v.AddComponent<VirtualCamera>();
    SceneObject& m = w.CreateObject("Main");
    m.AddComponent<Camera>().isMain = true;
    auto& b = m.AddComponent<CameraBrain>();
    w.Step(kFrame);
    EXPECT_EQ(b.LiveCamera(), v.GetComponent<VirtualCamera>());
    ExpectNear(m.Position(), vec3(1, 2, 3));
}

TEST_F(CameraBrainTest, ATieAmongCamerasActiveBeforeTheBrainGoesToTheLatestActivated) {
    // Both come before the brain; the first in the hierarchy is activated again, so it is the latest.
    for (const bool reactivateFirst : {true, false}) {
        SCOPED_TRACE(reactivateFirst ? "the first in the hierarchy activated last" : "in hierarchy order");
        World w;
        SceneObject& first = w.CreateObject("First");
        first.SetPosition(vec3(1, 0, 0));
        first.AddComponent<VirtualCamera>();
        SceneObject& second = w.CreateObject("Second");
        second.SetPosition(vec3(2, 0, 0));
        second.AddComponent<VirtualCamera>();
        if (reactivateFirst) {
            first.SetActive(false);
            first.SetActive(true);
        }
        SceneObject& m = w.CreateObject("Main");
        m.AddComponent<Camera>().isMain = true;
        auto& b = m.AddComponent<CameraBrain>();
        w.Step(kFrame);
        SceneObject& latest = reactivateFirst ? first : second;
        EXPECT_EQ(b.LiveCamera(), latest.GetComponent<VirtualCamera>());
        ExpectNear(m.Position(), latest.Position());
    }
}
