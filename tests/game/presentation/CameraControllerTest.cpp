/*
 * Checks the camera rig's two jobs: bringing a virtual camera to the front for a while, and
 * gliding after the player. The camera brain shows the virtual camera with the highest priority,
 * so showing one means raising its priority to 15 and setting it to 1 four seconds later. Time
 * passes only through world steps of 1/60 s, which lets the tests name the exact frame of each
 * change.
 */
#include "game/presentation/CameraController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraBrain.h"
#include "engine/render/VirtualCamera.h"

#include <gtest/gtest.h>

using engine::SceneObject;
using engine::vec3;
using engine::VirtualCamera;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFramesPerSecond = 60;

class CameraRig : public ::testing::Test {
protected:
    CameraRig() {
        SceneObject& main = world.CreateObject("MainCamera");
        main.AddComponent<engine::Camera>().isMain = true;
        brain = &main.AddComponent<engine::CameraBrain>();
        rig = &world.CreateObject("Rig").AddComponent<CameraController>();
        // The follow camera's 10 lies between the resting priority of 1 and the raised 15, so it
        // leads whenever no other camera is being shown.
        follow = &Cam("Follow", 10);
        follow->follow = &rig->Owner();
        shown = &Cam("CashDesk", 1);
        // The brain picks its live camera during a step, so one is needed before a test can ask
        // for it.
        Steps(1);
    }

    VirtualCamera& Cam(const char* name, int priority) {
        auto& cam = world.CreateObject(name).AddComponent<VirtualCamera>();
        cam.priority = priority;
        return cam;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
    void Seconds(int s) { Steps(s * kFramesPerSecond); }

    engine::World world;
    engine::CameraBrain* brain = nullptr;
    CameraController* rig = nullptr;
    VirtualCamera* follow = nullptr;
    VirtualCamera* shown = nullptr;
};

TEST_F(CameraRig, AShownCameraLeadsForFourSecondsThenHandsTheViewBack) {
    EXPECT_EQ(CameraController::instance(), rig);
    ASSERT_EQ(brain->LiveCamera(), follow);
    rig->ShowThisCameraFor3Sec(shown);
    EXPECT_EQ(shown->Priority(), 15) << "at once";
    Steps(1);
    EXPECT_EQ(brain->LiveCamera(), shown);
    // One step has run already, so this brings the count to 1 + 238 = 239 frames, one short of the
    // 240 that make four seconds.
    Steps(4 * kFramesPerSecond - 2);
    EXPECT_EQ(shown->Priority(), 15) << "still in front just before 4 s";
    Steps(1);
    EXPECT_EQ(shown->Priority(), 1);
    // The priority drops on frame 240, but the brain is checked a frame later, once it has had a
    // step to choose again.
    Steps(1);
    EXPECT_EQ(brain->LiveCamera(), follow);
}

TEST_F(CameraRig, EachCallRunsOnItsOwnAndTheFirstResetDropsTheCameraEarly) {
    rig->ShowThisCameraFor3Sec(shown);
    Seconds(2);
    // The second call does not extend the first: the resets fall at 4 s and at 2 + 4 = 6 s, each
    // counted from its own call.
    rig->ShowThisCameraFor3Sec(shown);
    Seconds(2);
    EXPECT_EQ(shown->Priority(), 1) << "the first call's reset at 4 s";
    // The value 7 is a marker: the priority is already 1, so without it the second reset could not
    // be seen.
    shown->SetPriority(7);
    Seconds(2);
    EXPECT_EQ(shown->Priority(), 1) << "the second call's reset at 6 s";
}

TEST_F(CameraRig, ACameraEndsAtPriorityOneWhateverItHadBefore) {
    // Its own priority of 12 is not remembered: it goes from 12 to 15 and then to 1, below the
    // follow camera.
    VirtualCamera& high = Cam("TestPlace", 12);
    rig->ShowThisCameraFor3Sec(&high);
    Seconds(4);
    EXPECT_EQ(high.Priority(), 1);
}

TEST_F(CameraRig, AMissingOrVanishedCameraEndsTheRoutineQuietly) {
    rig->ShowThisCameraFor3Sec(nullptr);
    VirtualCamera& doomed = Cam("Doomed", 3);
    rig->ShowThisCameraFor3Sec(&doomed);
    Seconds(1);
    // The camera goes one second into its four, and the steps after it run past the moment of the
    // reset, which then has no camera to act on.
    world.Destroy(doomed.Owner());
    Seconds(4);
    EXPECT_EQ(brain->LiveCamera(), follow);
}

TEST_F(CameraRig, FollowsThePlayerSmoothlyWithoutOvershootAndStandsStillWithoutOne) {
    rig->smoothing = 0.3f;
    Seconds(1);
    EXPECT_EQ(rig->Owner().Position(), vec3(0.0f)) << "no target yet";

    SceneObject& player = world.CreateObject("Player");
    player.SetPosition(vec3(6.0f, 0.0f, -3.0f));
    rig->player = &player;
    float lastDistance = glm::distance(rig->Owner().Position(), player.Position());
    // Half a second, frame by frame: the distance must shrink each time, and neither axis may pass
    // the player, who is at x 6 and z -3 while the rig starts from 0.
    for (int i = 0; i < 30; ++i) {
        Steps(1);
        const vec3 p = rig->Owner().Position();
        const float d = glm::distance(p, player.Position());
        EXPECT_LT(d, lastDistance) << "frame " << i;
        EXPECT_LE(p.x, 6.0f);
        EXPECT_GE(p.z, -3.0f);
        lastDistance = d;
    }
    EXPECT_GT(lastDistance, 0.05f) << "smoothed, not a jump";
    Seconds(3);
    EXPECT_NEAR(glm::distance(rig->Owner().Position(), player.Position()), 0.0f, 1e-2f);

    world.Destroy(player);
    Steps(1);
    // The place is taken after the player is gone, so the second that follows shows whether any
    // leftover motion carries the rig on.
    const vec3 at = rig->Owner().Position();
    Seconds(1);
    EXPECT_EQ(rig->Owner().Position(), at);
}

TEST_F(CameraRig, TheInstanceGoesWithItsRig) {
    world.Destroy(rig->Owner());
    // The pointer must be null after the rig's end, since other code, such as the player's
    // movement, reaches the rig through it.
    Steps(1);
    EXPECT_EQ(CameraController::instance(), nullptr);
}

} // namespace
