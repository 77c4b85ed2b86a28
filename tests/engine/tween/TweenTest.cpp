/*
 * Runs tweens inside a real World, one fixed frame at a time, and checks the values they write,
 * the frame in which they complete and the state of their handles. The fixture owns the World and
 * hands out its TweenManager and one target object; a test starts tweens, steps the world and
 * compares the object with a value worked out by hand. Tweens advance only while the world steps,
 * so time here is a count of frames: 0.25 s is 15 of them. Parameterised suites repeat one test
 * body over end values, turn modes and eases. Callbacks capture test locals by reference, so those
 * locals must live for as long as the world is stepped.
 */
#include "engine/core/World.h"
#include "engine/tween/TweenManager.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Expected frame numbers throughout are duration times 60, so changing this step invalidates them:
// 0.1 s is 6 frames, 0.2 s is 12, 0.5 s is 30.
constexpr float kFrame = 1.0f / 60.0f;

class TweenTest : public testing::Test {
protected:
    World world;
    // Members are initialised in the order they are declared, and both references are taken from
    // world, so world has to stay first.
    SceneObject& obj = world.CreateObject("Target");
    TweenManager& tweens = world.Tweens();

    // Steps until `done` holds; answers the 1-based frame in which it first held (0: never).
    int StepUntil(const std::function<bool()>& done, int maxFrames = 600) {
        for (int frame = 1; frame <= maxFrames; ++frame) {
            world.Step(kFrame);
            if (done()) return frame;
        }
        return 0;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
};

// A component whose value is tweened through a getter and a setter, as UI values are.
class Gauge : public Component {
public:
    float value = 0.0f;
    // Counts setter calls, so that a test can tell one write a frame from several with the same
    // result.
    int writes = 0;
    static void Describe(Fields<Gauge>&) {}
};

// Starts a tween and a Wait of the same length in the same frame; records the frame each ends.
class TweenAndWait : public Component {
public:
    // Zero means "not ended yet" for both frame numbers; a test must rule it out before comparing
    // them, or two that never ended would look equal.
    std::uint64_t tweenEnded = 0;
    std::uint64_t waitEnded = 0;
    bool started = false;

    void OnFrame() override {
        // Only the first call starts the pair; without the guard each later call would add another
        // tween and another routine, and these would overwrite the recorded frames.
        if (started) return;
        started = true;
        // The callback holds this, so the component has to live until the tween has ended.
        GetWorld().Tweens().LocalPosition(Owner(), vec3(1, 0, 0), 0.25f).OnComplete([this] {
            tweenEnded = GetWorld().time.frameCount;
        });
        StartRoutine(WaitThenNote());
    }
    Routine WaitThenNote() {
        co_await Wait(0.25f);
        waitEnded = GetWorld().time.frameCount;
    }
};

} // namespace

// ---------------------------------------------------------------- the end of a tween

struct EndCase {
    // Also becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters and digits.
    const char* name;
    float duration;
    int frames; // frames of 1/60 s in which the summed time reaches the duration
    // Returns the handle so that the test can attach its own OnComplete; it may first set up the
    // object, as the rotation and bounce cases do.
    std::function<Tween(TweenManager&, SceneObject&)> start;
    // Must be false in each frame before the last as well as true at the end, so a case needs a
    // start that differs from its target.
    std::function<bool(const SceneObject&)> atEnd;
};

// GoogleTest finds this by argument type and prints the name when a case fails, instead of the raw
// bytes of the struct.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class TweenEndTest : public TweenTest, public testing::WithParamInterface<EndCase> {};

TEST_P(TweenEndTest, LandsExactlyOnItsEndValueInTheFrameItsDurationIsReached) {
    const EndCase& c = GetParam();
    // Start values that match none of the targets, so that being at the end can only come from the
    // tween.
    obj.SetLocalPosition(vec3(0.3f, 0.1f, -0.7f));
    obj.SetLocalScale(vec3(1.1f));
    int completedIn = 0;
    // Declared outside the loop because the completion callback reads it when it runs. With 15
    // frames the loop makes steps 1 to 14 and leaves 15 here, which is what the callback records
    // during the step after the loop; a completion one frame early would record 14.
    int frame = 0;
    c.start(tweens, obj).OnComplete([&] { completedIn = frame; });
    for (frame = 1; frame < c.frames; ++frame) {
        world.Step(kFrame);
        ASSERT_FALSE(c.atEnd(obj)) << "already at the end in frame " << frame;
    }
    world.Step(kFrame);
    EXPECT_EQ(completedIn, c.frames);
    EXPECT_TRUE(c.atEnd(obj));
    Steps(3); // nothing writes after the end
    EXPECT_TRUE(c.atEnd(obj));
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

// The position and scale cases compare with ==, on purpose: numbers such as 5.2 have no exact
// float, and start + (end - start) may round to a neighbour, so the last write has to be the given
// end value itself.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TweenEndTest,
    testing::Values(
        EndCase{
            "LocalScaleQuarterSecond", 0.25f, 15,
            [](TweenManager& t, SceneObject& o) { return t.LocalScale(o, vec3(1.34f, 0.5f, 2.0f), 0.25f); },
            [](const SceneObject& o) { return o.LocalScale() == vec3(1.34f, 0.5f, 2.0f); }},
        EndCase{"PositionTenthOfASecond", 0.1f, 6,
                [](TweenManager& t, SceneObject& o) { return t.Position(o, vec3(5.2f, 0.0f, -3.1f), 0.1f); },
                [](const SceneObject& o) { return o.Position() == vec3(5.2f, 0.0f, -3.1f); }},
        EndCase{"LocalJumpFifthOfASecond", 0.2f, 12,
                [](TweenManager& t, SceneObject& o) { return t.LocalJump(o, vec3(0.0f), 0.5f, 1, 0.2f); },
                [](const SceneObject& o) { return o.LocalPosition() == vec3(0.0f); }},
        EndCase{
            "JumpOfThreeArcs", 0.4f, 24,
            [](TweenManager& t, SceneObject& o) { return t.Jump(o, vec3(1.0f, 2.0f, 3.0f), 0.4f, 3, 0.4f); },
            [](const SceneObject& o) { return o.Position() == vec3(1.0f, 2.0f, 3.0f); }},
        EndCase{"LocalRotationToZero", 0.3f, 18,
                [](TweenManager& t, SceneObject& o) {
                    // The test body sets only position and scale. Without this turn the object
                    // would already stand at zero rotation and atEnd would hold in frame 1.
                    o.SetLocalEulerAngles(vec3(10.0f, 80.0f, -30.0f));
                    return t.LocalRotation(o, vec3(0.0f), 0.3f);
                },
                [](const SceneObject& o) {
                    // A quaternion and its negative are the same rotation, hence the absolute
                    // value of w. It is 1 only for no rotation, and the 1e-7 leaves room for a
                    // single float step below 1, about 6e-8.
                    const quat q = o.LocalRotation();
                    return std::abs(std::abs(q.w) - 1.0f) < 1e-7f;
                }},
        EndCase{"PositionOverHalfASecondWithFlash", 0.5f, 30,
                [](TweenManager& t, SceneObject& o) {
                    return t.Position(o, vec3(-1.0f, 4.0f, 0.25f), 0.5f).SetEase(Ease::InOutFlash);
                },
                [](const SceneObject& o) { return o.Position() == vec3(-1.0f, 4.0f, 0.25f); }},
        EndCase{"ScaleInBounce", 0.75f, 45,
                [](TweenManager& t, SceneObject& o) {
                    // Replaces the 1.1 set by the test body, so the scale runs over the whole
                    // range from 0 to 1 and equals the eased value.
                    o.SetLocalScale(vec3(0.0f));
                    return t.LocalScale(o, vec3(1.0f), 0.75f).SetEase(Ease::InBounce);
                },
                [](const SceneObject& o) { return o.LocalScale() == vec3(1.0f); }}),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(TweenTest, DefaultEaseIsOutQuadratic) {
    SceneObject& other = world.CreateObject("Linear");
    tweens.LocalPosition(obj, vec3(1, 0, 0), 0.2f);
    tweens.LocalPosition(other, vec3(1, 0, 0), 0.2f).SetEase(Ease::Linear);
    for (int frame = 1; frame <= 12; ++frame) {
        world.Step(kFrame);
        // 0.2 s is 12 frames. The out-quadratic curve 1 - (1 - t)^2 is the same as t * (2 - t): in
        // frame 6 t is 0.5, so the default gives 0.75 where the linear one gives 0.5.
        const float t = static_cast<float>(frame) / 12.0f;
        EXPECT_NEAR(obj.LocalPosition().x, t * (2.0f - t), 1e-5f) << "frame " << frame;
        EXPECT_NEAR(other.LocalPosition().x, t, 1e-5f) << "frame " << frame;
    }
}

TEST_F(TweenTest, ZeroDurationLandsInTheNextPass) {
    bool done = false;
    tweens.LocalScale(obj, 3.0f, 0.0f).OnComplete([&] { done = true; });
    // Creating the tween writes nothing, even with no duration; the value and the completion both
    // come with the next step.
    EXPECT_EQ(obj.LocalScale(), vec3(1.0f));
    world.Step(kFrame);
    EXPECT_TRUE(done);
    EXPECT_EQ(obj.LocalScale(), vec3(3.0f));
}

TEST_F(TweenTest, TimeCountsLikeAWaitStartedInTheSameFrame) {
    auto& c = obj.AddComponent<TweenAndWait>();
    Steps(20);
    // Guards the comparison below, which would also hold if both were still 0.
    ASSERT_NE(c.waitEnded, 0u);
    EXPECT_EQ(c.tweenEnded, c.waitEnded);
    // A tween made between two steps counts the whole next frame and ends 0.25 s later in frame
    // 15. This one is made inside frame 1, whose own time does not count, so it ends in frame 16.
    EXPECT_EQ(c.tweenEnded, 16u); // made in frame 1, 15 frames counted from the end of it
}

TEST_F(TweenTest, DelayWaitsAndStartsFromTheValueAtItsEnd) {
    int completedIn = 0;
    // The delay takes 6 frames and the move 9 more, so completion is due in frame 15.
    tweens.LocalPosition(obj, vec3(0, 0, 2), 0.15f).SetDelay(0.1f).SetEase(Ease::Linear).OnComplete([&] {
        completedIn = static_cast<int>(world.time.frameCount);
    });
    Steps(5);
    EXPECT_EQ(obj.LocalPosition(), vec3(0.0f));
    obj.SetLocalPosition(vec3(0, 0, 1)); // moved while the delay runs: that is the start
    world.Step(kFrame);                  // 0.1 s: the tween starts at its first value
    EXPECT_NEAR(obj.LocalPosition().z, 1.0f, 1e-5f);
    world.Step(kFrame);
    // One frame into a nine-frame linear move from 1 to 2. Had the start been read when the tween
    // was made, the move would run from 0 and give 2/9 here.
    EXPECT_NEAR(obj.LocalPosition().z, 1.0f + 1.0f / 9.0f, 1e-5f);
    Steps(8);
    EXPECT_EQ(completedIn, 15);
    EXPECT_EQ(obj.LocalPosition(), vec3(0, 0, 2));
}

// ---------------------------------------------------------------- shapes

TEST_F(TweenTest, SingleJumpReachesItsPowerAtTheMiddle) {
    // Start and target share the same height, so y is the arc alone, and x runs from -2 to 2 and
    // crosses 0 exactly half way.
    obj.SetLocalPosition(vec3(-2.0f, 0.0f, 1.0f));
    tweens.LocalJump(obj, vec3(2.0f, 0.0f, 1.0f), 0.5f, 1, 0.2f).SetEase(Ease::Linear);
    float highest = 0.0f;
    int highestFrame = 0;
    for (int frame = 1; frame <= 12; ++frame) {
        world.Step(kFrame);
        EXPECT_GE(obj.LocalPosition().y, 0.0f);
        // The strict comparison keeps the first of equally high frames, so a flat top after frame
        // 6 would not move the result.
        if (obj.LocalPosition().y > highest) {
            highest = obj.LocalPosition().y;
            highestFrame = frame;
        }
        if (frame == 6) {
            EXPECT_NEAR(obj.LocalPosition().x, 0.0f, 1e-5f); // half way along
            EXPECT_NEAR(obj.LocalPosition().y, 0.5f, 1e-5f); // at the top
        }
    }
    EXPECT_EQ(highestFrame, 6);
    EXPECT_EQ(obj.LocalPosition(), vec3(2.0f, 0.0f, 1.0f));
}

TEST_F(TweenTest, JumpsTouchDownBetweenArcsAndEaseAlongTheWay) {
    // Two arcs over 0.4 s: down at 0.2 s, tops at 0.1 and 0.3 s; the default ease moves the
    // horizontal part ahead of the time.
    obj.SetPosition(vec3(0.0f, 1.0f, 0.0f));
    // 24 frames in two arcs of 12, each 0.8 above the level line at y = 1, so the tops are at y =
    // 1.8 in frames 6 and 18.
    tweens.Jump(obj, vec3(4.0f, 1.0f, 0.0f), 0.8f, 2, 0.4f);
    Steps(6);
    EXPECT_NEAR(obj.Position().y, 1.8f, 1e-5f);
    // In frame 6 t is 0.25 and the default ease gives 0.25 * 1.75 = 0.4375, so x is 1.75. The
    // height follows plain time: at 0.4375 the first arc would be nearly over instead of at its
    // top.
    EXPECT_NEAR(obj.Position().x, 4.0f * 0.25f * 1.75f, 1e-5f);
    Steps(6);
    EXPECT_NEAR(obj.Position().y, 1.0f, 1e-5f);
    Steps(6);
    EXPECT_NEAR(obj.Position().y, 1.8f, 1e-5f);
}

TEST_F(TweenTest, PunchSwingsAndEndsWhereItStarted) {
    const vec3 rest(1.2f, 0.9f, 1.0f);
    obj.SetLocalScale(rest);
    bool done = false;
    tweens.PunchScale(obj, vec3(0.2f), 0.5f, 10, 1.0f).OnComplete([&] { done = true; });
    float most = 0.0f;
    float least = 0.0f;
    for (int frame = 1; frame <= 30; ++frame) {
        world.Step(kFrame);
        // The punch is the same on all three axes, so x stands for them; d is positive while the
        // scale is swung out and negative on the other side of rest.
        const float d = obj.LocalScale().x - rest.x;
        most = std::max(most, d);
        least = std::min(least, d);
        EXPECT_LE(d, 0.2f + 1e-5f);
    }
    EXPECT_TRUE(done);
    // Exact, although the swing is added to the start: the last write has to put back the start
    // value with no rounding left over.
    EXPECT_EQ(obj.LocalScale(), rest);
    EXPECT_GT(most, 0.1f);    // it does swing out
    EXPECT_LT(least, -0.05f); // and, fully elastic, to the other side
}

TEST_F(TweenTest, PunchWithoutElasticityNeverGoesBelowItsStart) {
    tweens.PunchScale(obj, vec3(0.3f), 0.4f, 6, 0.0f).SetEase(Ease::Linear);
    for (int frame = 1; frame <= 24; ++frame) {
        world.Step(kFrame);
        // The small allowance is for rounding only; with elasticity 0 the swing may come back to
        // the start but not cross it.
        EXPECT_GE(obj.LocalScale().x, 1.0f - 1e-6f) << "frame " << frame;
    }
    EXPECT_EQ(obj.LocalScale(), vec3(1.0f));
}

struct TurnCase {
    const char* name;
    RotateMode mode;
    float startYaw;
    float targetYaw;
    vec3 forwardAtMiddle; // the forward axis half way, linear ease
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << c.name; }

class TweenTurnTest : public TweenTest, public testing::WithParamInterface<TurnCase> {};

TEST_P(TweenTurnTest, TurnsTheWayItsModeSays) {
    const TurnCase& c = GetParam();
    obj.SetEulerAngles(vec3(0, c.startYaw, 0));
    tweens.Rotation(obj, vec3(0, c.targetYaw, 0), 0.2f, c.mode).SetEase(Ease::Linear);
    Steps(6);
    // Compares directions instead of angles, because 270 and -90 degrees are the same rotation and
    // either could be read back.
    const vec3 f = obj.Forward();
    EXPECT_NEAR(f.x, c.forwardAtMiddle.x, 1e-4f);
    EXPECT_NEAR(f.z, c.forwardAtMiddle.z, 1e-4f);
    Steps(6);
    // Yaw 0 faces +Z and 90 faces +X, so forward is (sin, cos). The end alone cannot tell the
    // modes apart, since 270 degrees gives (-1, 0) whichever way the turn went; the check half way
    // does that.
    const vec3 end = obj.Forward();
    EXPECT_NEAR(end.x, std::sin(c.targetYaw * kDegToRad), 1e-5f);
    EXPECT_NEAR(end.z, std::cos(c.targetYaw * kDegToRad), 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TweenTurnTest,
    testing::Values(
        // 270 is -90 the short way: half way faces 45 degrees to the left.
        TurnCase{"ShortestTakesTheShortSide", RotateMode::Shortest, 0.0f, 270.0f,
                 vec3(-0.7071068f, 0, 0.7071068f)},
        // The full written angle: half of 270 is 135.
        TurnCase{"FullTurnsThroughTheWrittenAngle", RotateMode::Full, 0.0f, 270.0f,
                 vec3(0.7071068f, 0, -0.7071068f)},
        // 360 about Y is one whole turn: half way faces backwards.
        TurnCase{"FullTurnOf360", RotateMode::Full, 0.0f, 360.0f, vec3(0, 0, -1)},
        TurnCase{"ShortestOf360StaysPut", RotateMode::Shortest, 0.0f, 360.0f, vec3(0, 0, 1)}),
    [](const testing::TestParamInfo<TurnCase>& info) { return std::string(info.param.name); });

TEST_F(TweenTest, RelativeEndIsAChangeFromTheStart) {
    obj.SetPosition(vec3(1, 2, 3));
    // The vector is added to the position at the start, so x ends at 1 + 3.2 = 4.2 while y and z,
    // with a change of 0, stay as they are.
    tweens.Position(obj, vec3(3.2f, 0, 0), 0.1f).SetRelative();
    Steps(6);
    EXPECT_EQ(obj.Position(), vec3(1, 2, 3) + vec3(3.2f, 0, 0));
}

TEST_F(TweenTest, WorldPositionOfAChildLandsOnTheWorldTarget) {
    SceneObject& parent = world.CreateObject("Parent");
    parent.SetPosition(vec3(10, 0, 0));
    parent.SetEulerAngles(vec3(0, 90, 0));
    obj.SetParent(&parent);
    tweens.Position(obj, vec3(-3, 1, 2), 0.25f);
    Steps(15);
    // Needs a tolerance, unlike an object without a parent: the world position is worked out
    // through the parent's turn and offset, which rounds.
    EXPECT_NEAR(glm::length(obj.Position() - vec3(-3, 1, 2)), 0.0f, 1e-5f);
}

// ---------------------------------------------------------------- values through a getter and a setter

TEST_F(TweenTest, GenericValuesRunThroughTheirSetters) {
    auto& gauge = obj.AddComponent<Gauge>();
    gauge.value = 25.0f;
    std::vector<float> shown;
    tweens
        .TweenFloat(
            gauge, [&] { return gauge.value; },
            [&](float v) {
                gauge.value = v;
                ++gauge.writes;
            },
            50.0f, 1.0f)
        .SetEase(Ease::Linear)
        .OnUpdate([&] { shown.push_back(gauge.value); });
    // This and v below are plain locals reached through the lambdas; gauge is passed only as the
    // owner whose life bounds the tweens.
    Color colour(1.0f, 0.5f, 0.25f, 1.0f);
    tweens.TweenColor(
        gauge, [&] { return colour; }, [&](const Color& c) { colour = c; }, Color(1.0f, 0.5f, 0.25f, 0.0f),
        0.5f);
    vec3 v(0.0f);
    tweens.TweenVec3(
        gauge, [&] { return v; }, [&](const vec3& x) { v = x; }, vec3(1, 2, 3), 0.5f);
    // Half a second ends the colour and the vector, while the float, which lasts a whole second,
    // is half way.
    Steps(30);
    EXPECT_EQ(colour, Color(1.0f, 0.5f, 0.25f, 0.0f));
    EXPECT_EQ(v, vec3(1, 2, 3));
    Steps(30);
    EXPECT_EQ(gauge.value, 50.0f);
    // One write in each of the 60 frames, with no extra one at the start or for the exact end
    // value.
    EXPECT_EQ(gauge.writes, 60);
    ASSERT_EQ(shown.size(), 60u);
    // Index 29 is frame 30: 25 + (50 - 25) * 0.5 = 37.5. An OnUpdate called before the setter
    // would have recorded frame 29's value.
    EXPECT_NEAR(shown[29], 37.5f, 1e-4f); // OnUpdate sees the value just written
}

TEST_F(TweenTest, GenericValueStopsWithItsOwner) {
    auto& gauge = obj.AddComponent<Gauge>();
    int writesAfterDestroy = 0;
    bool destroyed = false;
    bool completed = false;
    tweens
        .TweenFloat(
            gauge, [] { return 0.0f; },
            [&](float) {
                if (destroyed) ++writesAfterDestroy;
            },
            1.0f, 0.5f)
        .OnComplete([&] { completed = true; });
    Steps(5);
    world.Destroy(gauge);
    world.Step(kFrame); // the component goes at the end of this frame
    // Set only after the frame in which the component goes, so a write during that frame is not
    // counted.
    destroyed = true;
    // 46 frames in all, well past the 30 the tween needed, so a tween left running would have
    // completed by now.
    Steps(40);
    EXPECT_EQ(writesAfterDestroy, 0);
    EXPECT_FALSE(completed);
}

// ---------------------------------------------------------------- targets

TEST_F(TweenTest, TweenOfADestroyedTargetEndsSilently) {
    bool completed = false;
    int updates = 0;
    Tween t = tweens.LocalScale(obj, vec3(2.0f), 0.5f).OnComplete([&] { completed = true; }).OnUpdate([&] {
        ++updates;
    });
    Steps(10);
    EXPECT_EQ(updates, 10);
    world.Destroy(obj);
    EXPECT_FALSE(t.IsActive()) << "from the call of Destroy on, the tween is over";
    world.Step(kFrame); // the object goes at the end of this frame; its tween no longer runs
    EXPECT_EQ(updates, 10);
    Steps(40);
    EXPECT_EQ(updates, 10);
    EXPECT_FALSE(completed);
    EXPECT_EQ(tweens.ActiveCount(), 0);
    t.Kill(true); // safe, and still no completion
    EXPECT_FALSE(completed);
}

TEST_F(TweenTest, TemplatesNeverTween) {
    SceneObject& tmpl = world.CreateTemplate("Template");
    SceneObject& child = world.CreateObject("Child", &tmpl);
    // Three ways to reach a template: the root itself, an object below it, and a value owned by a
    // component of that child. Each must give an inactive handle.
    Tween a = tweens.LocalScale(tmpl, vec3(3.0f), 0.1f);
    Tween b = tweens.LocalPosition(child, vec3(3.0f), 0.1f);
    auto& gauge = child.AddComponent<Gauge>();
    Tween c = tweens.TweenFloat(
        gauge, [] { return 0.0f; }, [&](float v) { gauge.value = v; }, 1.0f, 0.1f);
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(b.IsActive());
    EXPECT_FALSE(c.IsActive());
    Steps(10);
    EXPECT_EQ(tmpl.LocalScale(), vec3(1.0f));
    EXPECT_EQ(child.LocalPosition(), vec3(0.0f));
    EXPECT_EQ(gauge.value, 0.0f);
    // A copy of the template is a live object and tweens as any other.
    SceneObject& copy = world.Instantiate(tmpl);
    tweens.LocalScale(copy, vec3(3.0f), 0.1f);
    Steps(6);
    EXPECT_EQ(copy.LocalScale(), vec3(3.0f));
}

TEST_F(TweenTest, MissingTargetGivesAnInactiveHandleThatIgnoresEverything) {
    Ref<SceneObject> none;
    bool called = false;
    // The setters are chained on a handle that was never active, so each must accept that and
    // return something the next can be called on.
    Tween t =
        tweens.Position(none, vec3(1.0f), 0.1f).SetEase(Ease::Linear).OnComplete([&] { called = true; });
    EXPECT_FALSE(t.IsActive());
    Steps(10);
    EXPECT_FALSE(called);
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

// ---------------------------------------------------------------- order and calls

TEST_F(TweenTest, TwoTweensOnOnePropertyBothRunAndTheLaterWritesLast) {
    bool firstDone = false;
    bool secondDone = false;
    tweens.LocalPosition(obj, vec3(1, 0, 0), 0.5f).SetEase(Ease::Linear).OnComplete([&] {
        firstDone = true;
    });
    // Ends in frame 15, half way through the first tween's 30 frames, so both phases can be seen:
    // two writers, then one.
    tweens.LocalPosition(obj, vec3(-1, 0, 0), 0.25f).SetEase(Ease::Linear).OnComplete([&] {
        secondDone = true;
    });
    // In frame 1 the first writes 1/30 before the second starts: the second starts from there.
    const float secondStart = 1.0f / 30.0f;
    for (int frame = 1; frame <= 15; ++frame) {
        world.Step(kFrame);
        const float t = static_cast<float>(frame) / 15.0f;
        // The line from secondStart to -1, that is s + (-1 - s) * t. In frame 1 t is 1/15, giving
        // 0.0311 - 0.0667 = -0.0356; the first tween's own value of 1/30 is overwritten within the
        // same frame.
        EXPECT_NEAR(obj.LocalPosition().x, secondStart * (1.0f - t) - t, 1e-5f) << "frame " << frame;
    }
    EXPECT_TRUE(secondDone);
    EXPECT_FALSE(firstDone);
    world.Step(kFrame); // only the first is left, half way and more along its own line
    // The first tween went on counting while it was overwritten, so x jumps from -1 to its value
    // for frame 16.
    EXPECT_NEAR(obj.LocalPosition().x, 16.0f / 30.0f, 1e-5f);
    Steps(14);
    EXPECT_TRUE(firstDone);
    EXPECT_EQ(obj.LocalPosition(), vec3(1, 0, 0));
}

TEST_F(TweenTest, OrderOfWritesSurvivesEarlierTweensEnding) {
    // Many short tweens ahead of two long ones on the same object: as the short ones end and the
    // array closes up, the later of the two long ones must still write last.
    std::vector<SceneObject*> others;
    for (int i = 0; i < 20; ++i) {
        others.push_back(&world.CreateObject("Other"));
        // Durations of 0, 0.05, 0.1, 0.15 and 0.2 s, four tweens of each, so the ends are spread
        // over about the first 12 of the 30 checked frames and the array closes up several times.
        tweens.LocalScale(*others.back(), vec3(2.0f), 0.05f * static_cast<float>(i % 5));
    }
    tweens.LocalPosition(obj, vec3(5, 0, 0), 1.0f).SetEase(Ease::Linear);
    tweens.LocalPosition(obj, vec3(0, 0, 5), 0.5f).SetEase(Ease::Linear);
    // The later one starts from the first one's frame-1 write and takes x back to 0 as z goes to 5.
    const float startX = 5.0f / 60.0f;
    for (int frame = 1; frame <= 30; ++frame) {
        world.Step(kFrame);
        const float t = static_cast<float>(frame) / 30.0f;
        EXPECT_NEAR(obj.LocalPosition().z, 5.0f * t, 1e-5f) << frame;
        EXPECT_NEAR(obj.LocalPosition().x, startX * (1.0f - t), 1e-5f) << frame;
    }
}

TEST_F(TweenTest, CompletionStartsTheNextTweenWithoutLosingAFrame) {
    // A chain of jumps, each started by the previous one's completion, as items are taken one by one.
    std::vector<int> landed;
    // A std::function because the lambda calls itself by name. The callback takes n by value,
    // since the parameter is gone by the time it runs, and refers to jump itself, which must
    // therefore outlive the chain.
    std::function<void(int)> jump = [&](int n) {
        tweens.LocalJump(obj, vec3(static_cast<float>(n), 0, 0), 0.5f, 1, 0.2f).OnComplete([&, n] {
            landed.push_back(static_cast<int>(world.time.frameCount));
            if (n < 3) jump(n + 1);
        });
    };
    jump(1);
    Steps(40);
    // The next jump is made during the pass of frame 12 and first counts time in frame 13, so its
    // 12 frames end in 24, and the third in 36.
    EXPECT_EQ(landed, (std::vector<int>{12, 24, 36}));
    EXPECT_EQ(obj.LocalPosition(), vec3(3, 0, 0));
}

TEST_F(TweenTest, CallbacksMayKillTweensIncludingThemselves) {
    SceneObject& a = world.CreateObject("A");
    SceneObject& b = world.CreateObject("B");
    int selfUpdates = 0;
    bool selfCompleted = false;
    // Declared before the assignment so that the callback can capture it; callbacks first run in a
    // later step, when the handle is already set.
    Tween self;
    self = tweens.LocalPosition(a, vec3(1.0f), 0.5f)
               .OnUpdate([&] {
                   if (++selfUpdates == 3) self.Kill();
               })
               .OnComplete([&] { selfCompleted = true; });
    bool laterCompleted = false;
    Tween later;
    // Both tweens are due in frame 6. This one was made first and runs first, so its completion
    // reaches the other before that one's final write.
    tweens.LocalPosition(obj, vec3(1.0f), 0.1f).OnComplete([&] { later.Kill(); });
    later = tweens.LocalPosition(b, vec3(1.0f), 0.1f).OnComplete([&] { laterCompleted = true; });
    Steps(20);
    EXPECT_EQ(selfUpdates, 3);
    EXPECT_FALSE(selfCompleted);
    EXPECT_FALSE(laterCompleted); // killed earlier in the same pass, before its own end ran
    // Its last write was in frame 5: t = 5/6 with the default ease gives 1 - 1/36, about 0.972.
    EXPECT_NE(b.LocalPosition(), vec3(1.0f));
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, CallbacksMayStartManyTweensWhileThePassRuns) {
    // Enough new tweens to move the array while the calling tween's own function is running.
    std::vector<SceneObject*> made;
    for (int i = 0; i < 200; ++i)
        made.push_back(&world.CreateObject("M"));
    int updates = 0;
    tweens.LocalScale(obj, vec3(2.0f), 0.05f).OnUpdate([&] {
        // Only the first update starts the batch; the later updates of the same tween must not add
        // 200 more.
        if (++updates == 1)
            for (auto* m : made)
                tweens.LocalScale(*m, vec3(3.0f), 0.05f).OnComplete([] {});
    });
    Steps(1);
    // The 200 new tweens plus the one whose callback made them, which is still running.
    EXPECT_EQ(tweens.ActiveCount(), 201);
    // The calling tween ends in frame 3. The others were made during frame 1 and count from frame
    // 2, so their three frames end in frame 4.
    Steps(3);
    EXPECT_EQ(obj.LocalScale(), vec3(2.0f));
    for (auto* m : made)
        EXPECT_EQ(m->LocalScale(), vec3(3.0f));
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, KillCompletingJumpsToTheEndAndCalls) {
    bool completed = false;
    Tween t = tweens.LocalPosition(obj, vec3(4, 0, 0), 1.0f).OnComplete([&] { completed = true; });
    Steps(3);
    t.Kill(true);
    // No step lies between the kill and this check: both the end value and the callback come from
    // within Kill(true).
    EXPECT_TRUE(completed);
    EXPECT_EQ(obj.LocalPosition(), vec3(4, 0, 0));
    EXPECT_FALSE(t.IsActive());

    completed = false;
    Tween u = tweens.LocalPosition(obj, vec3(0, 0, 0), 1.0f).OnComplete([&] { completed = true; });
    Steps(3);
    // A plain Kill leaves the value where the last step put it, part of the way from 4 to 0.
    const vec3 at = obj.LocalPosition();
    u.Kill();
    Steps(3);
    EXPECT_FALSE(completed);
    EXPECT_EQ(obj.LocalPosition(), at);
}

TEST_F(TweenTest, KillByTargetEndsOnlyThatTargetsTweens) {
    SceneObject& other = world.CreateObject("Other");
    tweens.LocalScale(obj, vec3(2.0f), 1.0f);
    tweens.LocalPosition(obj, vec3(2.0f), 1.0f);
    Tween kept = tweens.LocalScale(other, vec3(2.0f), 1.0f);
    // The return value is the number of tweens ended, here the scale and the position of the same
    // object.
    EXPECT_EQ(tweens.Kill(obj), 2);
    EXPECT_TRUE(kept.IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 1);
}

TEST_F(TweenTest, KillByObjectAlsoEndsTheTweensOfItsComponentsValues) {
    SceneObject& other = world.CreateObject("Other");
    Gauge& gauge = obj.AddComponent<Gauge>();
    Gauge& otherGauge = other.AddComponent<Gauge>();
    auto fill = [&](Gauge& g) {
        // Capturing g by reference binds to the component itself, not to the parameter, so the
        // lambdas stay valid after fill returns for as long as the component lives.
        return tweens.TweenFloat(
            g, [&g] { return g.value; }, [&g](float v) { g.value = v; }, 1.0f, 1.0f);
    };
    Tween own = fill(gauge);
    // Owned by the component, while the tween inside it moves a different object; the kill below
    // has to find the sequence through its owner.
    TweenSequence owned = tweens.Sequence(Ref<Object>(&gauge));
    owned.Append(tweens.LocalScale(other, vec3(3.0f), 1.0f));
    Tween others = fill(otherGauge);
    tweens.LocalPosition(obj, vec3(2.0f), 1.0f);
    world.Step(kFrame);
    // Counts the component's float, its sequence and the object's own move. The scale tween inside
    // the sequence is not counted separately, but is completed along with it.
    EXPECT_EQ(tweens.Kill(obj, true), 3);
    EXPECT_FALSE(own.IsActive());
    EXPECT_FALSE(owned.IsActive());
    EXPECT_EQ(gauge.value, 1.0f) << "completed on request";
    EXPECT_EQ(other.LocalScale(), vec3(3.0f));
    EXPECT_TRUE(others.IsActive()) << "another object's component is not the object's";
    EXPECT_EQ(tweens.Kill(gauge), 0) << "nothing left of the component's";
}

// ---------------------------------------------------------------- handles

TEST_F(TweenTest, HandleOfAnEndedTweenStaysInactiveWhenItsSlotIsReused) {
    Tween old = tweens.LocalScale(obj, vec3(2.0f), 0.05f);
    Steps(5);
    EXPECT_FALSE(old.IsActive());
    Tween fresh = tweens.LocalScale(obj, vec3(1.0f), 1.0f); // may take the same slot
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_FALSE(old.IsActive());
    // If the old handle matched on the slot alone, this would kill the fresh tween and the next
    // line would change its loops and ease.
    old.Kill();
    old.SetLoops(-1).SetEase(Ease::Linear);
    EXPECT_TRUE(fresh.IsActive());
    EXPECT_FALSE(fresh == old);
}

// A plain TEST with its own World, because the fixture's world would still be alive while the
// handles are checked.
TEST(TweenHandle, OutlivesItsWorld) {
    Tween t;
    TweenSequence s;
    {
        World world;
        SceneObject& o = world.CreateObject("O");
        t = world.Tweens().LocalScale(o, vec3(2.0f), 1.0f);
        s = world.Tweens().Sequence();
        EXPECT_TRUE(t.IsActive());
    }
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(s.IsActive());
    t.Kill(true);
    // Calls on handles whose world is gone must do nothing, so nothing is appended and the
    // duration stays 0 despite the interval.
    s.Append(t).AppendInterval(1.0f);
    EXPECT_EQ(s.Duration(), 0.0f);
}

// ---------------------------------------------------------------- loops

TEST_F(TweenTest, CountedLoopsRestartAndCompleteOnceAtTheEnd) {
    int completions = 0;
    int completedIn = 0;
    // The count is the total number of runs, not of repeats: 3 * 15 frames completes in frame 45,
    // and OnComplete is not called between loops.
    tweens.LocalPosition(obj, vec3(1, 0, 0), 0.25f).SetEase(Ease::Linear).SetLoops(3).OnComplete([&] {
        ++completions;
        completedIn = static_cast<int>(world.time.frameCount);
    });
    Steps(15 + 3); // three frames into the second loop
    // Frame 18 is 3 of 15 frames into the second run, which started again from 0: 3/15 = 0.2.
    EXPECT_NEAR(obj.LocalPosition().x, 0.2f, 1e-5f);
    Steps(60);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(completedIn, 45);
    EXPECT_EQ(obj.LocalPosition(), vec3(1, 0, 0));
}

TEST_F(TweenTest, YoyoComesBackAndAnEvenCountEndsOnTheStart) {
    tweens.LocalPosition(obj, vec3(2, 0, 0), 0.25f).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    Steps(15);
    EXPECT_NEAR(obj.LocalPosition().x, 2.0f, 1e-5f);
    Steps(6);
    // Six frames into the way back, with 9 of its 15 left: 2 * 9/15 = 1.2.
    EXPECT_NEAR(obj.LocalPosition().x, 2.0f * 9.0f / 15.0f, 1e-5f);
    Steps(9);
    EXPECT_EQ(obj.LocalPosition(), vec3(0.0f));
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenTest, EndlessFullTurnKeepsTurningUntilKilled) {
    // Full mode is needed, since the short way to 360 degrees is no turn at all.
    Tween spin =
        tweens.LocalRotation(obj, vec3(0, 360, 0), 1.0f, RotateMode::Full).SetEase(Ease::Linear).SetLoops(-1);
    // 20 turns of 60 frames are 1200 frames; the unchanged tolerance shows that no error builds up
    // from loop to loop.
    for (int turn = 0; turn < 20; ++turn) {
        Steps(15); // a quarter turn: facing +X
        EXPECT_NEAR(obj.Forward().x, 1.0f, 1e-4f) << "turn " << turn;
        Steps(45);
    }
    EXPECT_TRUE(spin.IsActive());
    spin.Kill();
    const quat at = obj.LocalRotation();
    Steps(10);
    EXPECT_FALSE(spin.IsActive());
    EXPECT_EQ(obj.LocalRotation(), at);
}

TEST_F(TweenTest, IncrementalLoopsCarryOn) {
    tweens.LocalPosition(obj, vec3(1, 0, 0), 0.25f).SetEase(Ease::Linear).SetLoops(3, LoopType::Incremental);
    Steps(15 + 15 + 6);
    // Each loop starts where the one before ended: two whole loops give 2, and 6 of 15 frames of
    // the third add 0.4.
    EXPECT_NEAR(obj.LocalPosition().x, 2.4f, 1e-5f);
    Steps(9);
    EXPECT_NEAR(obj.LocalPosition().x, 3.0f, 1e-5f);

    // An endless short-way spin by a quarter turn a loop goes all the way round.
    SceneObject& wheel = world.CreateObject("Wheel");
    tweens.LocalRotation(wheel, vec3(0, 90, 0), 0.25f)
        .SetEase(Ease::Linear)
        .SetLoops(-1, LoopType::Incremental);
    // Three loops make 270 degrees and 7/15 of the next adds 42, so the wheel is at 312: forward
    // is about (-0.74, 0.67), and the two signs are enough to fix the quarter.
    Steps(15 * 3 + 7); // past three quarter turns: between 270 and 360 degrees
    const vec3 f = wheel.Forward();
    EXPECT_LT(f.x, 0.0f);
    EXPECT_GT(f.z, 0.0f);
}

// ---------------------------------------------------------------- the pass's two ways

class TweenPathTest : public TweenTest, public testing::WithParamInterface<int> {};

TEST_P(TweenPathTest, FastAndGeneralWaysWriteTheSameValues) {
    // A plain move runs on the pass's fast path; the same move with an OnUpdate takes the general
    // one. Through loops, yoyo turns and the end they must agree.
    const Ease ease = static_cast<Ease>(GetParam());
    SceneObject& general = world.CreateObject("General");
    obj.SetPosition(vec3(1, 2, 3));
    general.SetPosition(vec3(1, 2, 3));
    tweens.Position(obj, vec3(-4, 0, 7), 0.3f).SetEase(ease).SetLoops(3, LoopType::Yoyo);
    // The same call except for the empty OnUpdate, which is there only to change the path taken.
    tweens.Position(general, vec3(-4, 0, 7), 0.3f).SetEase(ease).SetLoops(3, LoopType::Yoyo).OnUpdate([] {});
    // Three runs of 18 frames end in frame 54; the last six frames check that both stay put
    // afterwards.
    for (int frame = 1; frame <= 60; ++frame) {
        world.Step(kFrame);
        ASSERT_LT(glm::length(obj.Position() - general.Position()), 2e-5f)
            << EaseName(ease) << " frame " << frame;
    }
    // An odd number of yoyo runs ends on the target, and there both ways must be exact, not merely
    // close.
    EXPECT_EQ(obj.Position(), vec3(-4, 0, 7));
    EXPECT_EQ(general.Position(), vec3(-4, 0, 7));
}

// Range leaves out its upper bound, so the cases are the eases 0 to kEaseCount - 1; a new ease is
// covered once the count includes it and EaseName gives it a unique name that is valid in a test
// name.
INSTANTIATE_TEST_SUITE_P(Eases, TweenPathTest, testing::Range(0, kEaseCount),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(EaseName(static_cast<Ease>(info.param)));
                         });
