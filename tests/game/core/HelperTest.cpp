/*
 * Checks the motion routines of `Helper`: scaling, turning, moving, arcing and fading in, down to
 * the frame in which they end. A `Host` component starts each routine from inside a frame, wrapped
 * in `Track`, which writes the frame number into `endFrame` once the routine is over. The tests
 * then step the world and sample the moved object after each frame. An `endFrame` of 0 means still
 * running, so it must be reset before a second routine is started in the same test.
 */
#include "game/core/Helper.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/World.h"

using engine::Ref;
using engine::Routine;
using engine::SceneObject;
using glm::vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Starts routines from inside a frame (step 4), as game components do.
class Host : public engine::Component {
public:
    std::function<void(Host&)> atNextFrame;

protected:
    void OnFrame() override {
        if (!atNextFrame) return;
        // The callback is moved out and the member emptied before the call. It thus runs once, and
        // a callback that sets a new one does not have it wiped afterwards. The explicit null is
        // needed because a moved-from `std::function` has no specified content.
        auto fn = std::move(atNextFrame);
        atNextFrame = nullptr;
        fn(*this);
    }
};

// Walks its object along +z after every frame.
class Walker : public engine::Component {
protected:
    // Moving after the frame means a routine that reads the target during the frame sees the place
    // it had before this step.
    void OnAfterFrame() override { Owner().Translate(vec3(0, 0, 0.1f)); }
};

// Runs `inner` to its end, then notes the frame in which it ended.
Routine Track(Routine inner, const engine::World& world, std::uint64_t& endFrame) {
    // Track resumes here once `inner` is finished, so the number noted is that of the frame in
    // which the routine really ended, not that of its last visible change.
    co_await inner;
    endFrame = world.time.frameCount;
}

class MotionRoutine : public ::testing::Test {
protected:
    // Starts the routine in the next frame; answers that frame's number.
    std::uint64_t StartInNextFrame(std::function<Routine()> make) {
        // `make` is captured by value, since the lambda runs later, inside the step. The routine
        // itself is also created there and not in the test body.
        host.atNextFrame = [this, make](Host& h) { h.StartRoutine(Track(make(), world, endFrame)); };
        world.Step(kFrame);
        return world.time.frameCount;
    }
    // Steps until the routine ended (at most `limit` frames).
    void RunToEnd(int limit = 600) {
        for (int i = 0; i < limit && endFrame == 0; ++i) world.Step(kFrame);
    }

    // Must stay declared before the members below, which are created from it in order of
    // declaration.
    engine::World world;
    Host& host = world.CreateObject("Host").AddComponent<Host>();
    SceneObject& moved = world.CreateObject("Moved");
    std::uint64_t endFrame = 0;
};

TEST_F(MotionRoutine, ScaleChangerShrinksToExactlyZeroInFifteenSteps) {
    std::vector<float> scales;
    // 0.25 s at 60 frames per second is 15 steps.
    const auto start = StartInNextFrame(
        [this] { return Helper::ScaleChanger(Ref<SceneObject>(moved), vec3(1.0f), vec3(0.0f), 0.25f); });
    scales.push_back(moved.LocalScale().x);
    while (endFrame == 0 && scales.size() < 100) {
        world.Step(kFrame);
        scales.push_back(moved.LocalScale().x);
    }

    // One step of 15 takes off a fifteenth, leaving about 0.933.
    EXPECT_NEAR(scales.front(), 1.0f - 1.0f / 15.0f, 1e-5f) << "the first step runs in the starting frame";
    for (std::size_t i = 1; i < scales.size(); ++i) EXPECT_LE(scales[i], scales[i - 1]);
    for (float s : scales) EXPECT_GE(s, 0.0f);
    EXPECT_EQ(moved.LocalScale(), vec3(0.0f));
    // Zero after the 15th step (frame start + 14), the end one frame later.
    ASSERT_GE(scales.size(), 15u);
    EXPECT_GT(scales[13], 0.0f);
    // Index 0 is the starting frame, so index 14 is the 15th step. An exact zero is asked for, as
    // a tiny leftover scale would still leave the object there.
    EXPECT_EQ(scales[14], 0.0f);
    EXPECT_EQ(endFrame, start + 15);
}

TEST_F(MotionRoutine, ANonPositiveDurationEndsAtOnceAndChangesNothing) {
    for (float duration : {0.0f, -1.0f}) {
        // The previous run left its frame number here, which would look like an immediate end of
        // this one.
        endFrame = 0;
        moved.SetLocalScale(vec3(2.0f));
        moved.SetPosition(vec3(1, 2, 3));
        const auto start = StartInNextFrame([this, duration] {
            return Helper::ScaleChanger(Ref<SceneObject>(moved), vec3(5.0f), vec3(0.0f), duration);
        });
        // Ending in the very frame it started shows that no frame was waited for.
        EXPECT_EQ(endFrame, start) << duration;
        EXPECT_EQ(moved.LocalScale(), vec3(2.0f)) << duration;

        endFrame = 0;
        StartInNextFrame([this, duration] {
            return Helper::MovetoPointWithRising(Ref<SceneObject>(moved), vec3(9.0f), duration);
        });
        EXPECT_EQ(moved.Position(), vec3(1, 2, 3)) << duration;
    }
}

TEST_F(MotionRoutine, RotationChangerTurnsThroughTheWrittenAngleNotTheShortWay) {
    StartInNextFrame([this] {
        return Helper::RotationChanger(Ref<SceneObject>(moved), vec3(0, 350, 0), vec3(0, 10, 0), 1.0f);
    });
    // Summed frame by frame (each step turns less than 180 degrees, so DeltaAngle sees its sign).
    float turned = engine::DeltaAngle(350.0f, moved.EulerAngles().y);
    float halfWayForwardZ = 0.0f;
    for (int step = 2; endFrame == 0 && step < 200; ++step) {
        const float previous = moved.EulerAngles().y;
        world.Step(kFrame);
        turned += engine::DeltaAngle(previous, moved.EulerAngles().y);
        // Step 30 of 60 is half way: 350 - 170 = 180 degrees, facing -z. The short way would pass
        // through 0 and face +z.
        if (step == 30) halfWayForwardZ = moved.Forward().z;  // yaw 180
    }
    // From 350 down to 10 is -340 degrees; the short way would have summed to +20.
    EXPECT_NEAR(turned, -340.0f, 0.05f);
    EXPECT_NEAR(halfWayForwardZ, -1.0f, 1e-3f) << "half way it faces backwards, not forwards";
    EXPECT_NEAR(moved.EulerAngles().y, 10.0f, 1e-3f);
}

TEST_F(MotionRoutine, MovetoPointWithRisingArcsAboveTheMidpointAndLandsExactly) {
    moved.SetPosition(vec3(-2, 0, 5));
    const vec3 jumpPoint(2, 0, 5);
    StartInNextFrame([this, jumpPoint] {
        return Helper::MovetoPointWithRising(Ref<SceneObject>(moved), jumpPoint, 1.0f);
    });
    float top = moved.Position().y;
    float topX = moved.Position().x;
    while (endFrame == 0 && world.time.frameCount < 200) {
        world.Step(kFrame);
        if (moved.Position().y > top) {
            top = moved.Position().y;
            topX = moved.Position().x;
        }
        EXPECT_NEAR(moved.Position().z, 5.0f, 1e-4f) << "stays in the vertical plane of the two points";
    }
    // With d = 4 this is sqrt(4 + 1) - 1, about 1.236 above the straight line.
    EXPECT_NEAR(top, std::sqrt(5.0f) - 1.0f, 1e-3f);  // sqrt(d*d/4 + 1) - 1 for d = 4
    // The points lie at x = -2 and x = 2, so the top belongs at x = 0.
    EXPECT_NEAR(topX, 0.0f, 1e-3f);
    // Compared exactly: the last step must land on the point itself, without rounding left over
    // from the arc.
    EXPECT_EQ(moved.Position(), jumpPoint);
}

TEST_F(MotionRoutine, MovingTargetsAreFollowedToWhereTheyAreAtTheEnd) {
    SceneObject& target = world.CreateObject("Target");
    target.SetPosition(vec3(4, 0, 0));
    target.AddComponent<Walker>();
    SceneObject& arcing = world.CreateObject("Arcing");
    std::uint64_t arcEnd = 0;
    // Both routines start in the same frame and follow the same target, so their ends and final
    // positions can be compared directly.
    host.atNextFrame = [&](Host& h) {
        h.StartRoutine(
            Track(Helper::MovetoMovingObject(Ref<SceneObject>(moved), Ref<SceneObject>(target), 0.5f), world,
                  endFrame));
        h.StartRoutine(Track(
            Helper::MovetoMovingObjectWithRising(Ref<SceneObject>(arcing), Ref<SceneObject>(target), 0.5f),
            world, arcEnd));
    };
    float arcTop = 0.0f;
    vec3 targetAtLastStep(0.0f);
    while ((endFrame == 0 || arcEnd == 0) && world.time.frameCount < 200) {
        const vec3 seen = target.Position();  // the routines read it before it walks on (after frame)
        world.Step(kFrame);
        // The end comes one frame after the last movement. Skipping the update in that frame keeps
        // the position which the last movement step read.
        if (endFrame == 0) targetAtLastStep = seen;
        arcTop = std::max(arcTop, arcing.Position().y);
    }
    EXPECT_EQ(endFrame, arcEnd);
    EXPECT_EQ(moved.Position(), targetAtLastStep);
    EXPECT_EQ(arcing.Position(), targetAtLastStep);
    // 0.5 s is 30 steps; by the last one the target has walked 29 times 0.1, about 2.9.
    EXPECT_GT(targetAtLastStep.z, 2.5f) << "the target did walk";
    EXPECT_GT(arcTop, 0.5f) << "the moving variant rises too";
}

TEST_F(MotionRoutine, ADestroyedObjectEndsTheRoutineQuietly) {
    StartInNextFrame(
        [this] { return Helper::ScaleChanger(Ref<SceneObject>(moved), vec3(1.0f), vec3(0.0f), 1.0f); });
    world.Destroy(moved);
    world.Step(kFrame);  // destroyed at the end of this frame
    world.Step(kFrame);  // the routine finds it gone
    EXPECT_NE(endFrame, 0u);
    // The host is still alive, so the routine ended because its object was gone, not because its
    // owner was.
    EXPECT_EQ(world.scheduler.RoutineCount(), 0u);
}

class FadeInRoutine : public MotionRoutine {
protected:
    SceneObject& panel = world.CreateObject("Panel");
};

TEST_F(FadeInRoutine, ScalesTheChildrenOneAfterAnotherLastChildFirst) {
    std::vector<SceneObject*> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(&world.CreateObject("Child", &panel));
        children.back()->SetLocalScale(vec3(0.0f));
    }
    const float duration = 0.2f;
    const auto start = StartInNextFrame(
        [this, duration] { return Helper::FadeIn(vec3(1.0f), Ref<SceneObject>(panel), duration); });
    // The frame in which each child first changed and first reached full size.
    std::vector<std::uint64_t> began(3, 0), full(3, 0);
    // The frame limit stops the loop if the routine never ends.
    while (endFrame == 0 && world.time.frameCount < start + 600) {
        world.Step(kFrame);
        for (int i = 0; i < 3; ++i) {
            const float s = children[static_cast<std::size_t>(i)]->LocalScale().x;
            if (s > 0.0f && began[static_cast<std::size_t>(i)] == 0)
                began[static_cast<std::size_t>(i)] = world.time.frameCount;
            // An exact 1.0 is needed to count as full size, so a child that stopped just short
            // would leave its entry at 0.
            if (s == 1.0f && full[static_cast<std::size_t>(i)] == 0)
                full[static_cast<std::size_t>(i)] = world.time.frameCount;
        }
    }
    // 0.3 s of waiting, then the last child first; each next one starts 0.1 s after the previous ended.
    EXPECT_EQ(began[2], start + 18);
    EXPECT_LT(full[2], began[1]);
    EXPECT_LT(full[1], began[0]);
    // The subtraction is unsigned and makes sense only with the order checked just above. One
    // extra frame is allowed for the routine's end coming after its last step.
    EXPECT_NEAR(static_cast<float>(began[1] - full[2]) * kFrame, 0.1f + kFrame, 1.5f * kFrame);
    // In all about 0.3 + n * (duration + 0.1).
    EXPECT_NEAR(static_cast<float>(endFrame - start) * kFrame, 0.3f + 3 * (duration + 0.1f), 1.5f * kFrame);
    for (auto* child : children) EXPECT_EQ(child->LocalScale(), vec3(1.0f));
}

TEST_F(FadeInRoutine, WithoutChildrenItOnlyWaits) {
    const auto start =
        StartInNextFrame([this] { return Helper::FadeIn(vec3(0.0f), Ref<SceneObject>(panel), 0.5f); });
    RunToEnd();
    EXPECT_EQ(endFrame, start + 18);  // 0.3 s at 60 frames per second
}

}  // namespace
