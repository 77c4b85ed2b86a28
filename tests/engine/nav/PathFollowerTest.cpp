/*
 * Checks how a PathFollower carries its object along a route as a World is stepped, and how the
 * Polyline type measures such a route by distance. A typical test creates an object, adds a
 * follower, gives it a route and a speed, runs a known number of frames and compares distance,
 * position and completion calls with values worked out by hand. Distance is the quantity that ties
 * these together: speed and step time increase distanceTravelled, and the position on the route
 * follows from it. Each test owns its World, so frame counts and objects are not shared.
 */
#include "engine/nav/PathFollower.h"

#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/nav/Path.h"
#include "engine/nav/Polyline.h"
#include "engine/tween/TweenManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Sixty steps make one second, so a test's frame count divided by 60 is its driving time.
constexpr float kFrame = 1.0f / 60.0f;

// Ten units along +X, then along +Z.
const std::vector<vec3> kRoute = {vec3(0, 0, 0), vec3(10, 0, 0), vec3(10, 0, 10)};

// The tolerance applies to each axis separately, not to the distance between the points.
void ExpectNear(const vec3& actual, const vec3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

} // namespace

TEST(Polyline, MeasuresAndWalksItsSegments) {
    const Polyline open(kRoute, false);
    EXPECT_FLOAT_EQ(open.Length(), 20.0f);
    ExpectNear(open.PointAt(4.0f), vec3(4, 0, 0), 1e-5f, "first segment");
    // The first segment uses up 10 units, and the remaining 4.4 run along +Z from (10, 0, 0).
    ExpectNear(open.PointAt(14.4f), vec3(10, 0, 4.4f), 1e-5f, "second segment");
    ExpectNear(open.PointAt(99.0f), vec3(10, 0, 10), 1e-5f, "clamped to the end");
    ExpectNear(open.DirectionAt(10.0f), vec3(0, 0, 1), 1e-6f, "a vertex takes the following segment");
    ExpectNear(open.DirectionAt(20.0f), vec3(0, 0, 1), 1e-6f, "the end takes the last segment");

    const Polyline loop(kRoute, true);
    // Closing adds the segment from (10, 0, 10) back to the origin, sqrt(200) = 14.14 units long.
    // Distance 25 is therefore 5 units into it, at about (6.46, 0, 6.46).
    EXPECT_NEAR(loop.Length(), 20.0f + std::sqrt(200.0f), 1e-4f);
    ExpectNear(loop.PointAt(25.0f), vec3(10, 0, 10) - 5.0f * glm::normalize(vec3(1, 0, 1)), 1e-4f,
               "the closing segment");

    const Polyline repeated({vec3(1, 0, 1), vec3(1, 0, 1), vec3(1, 0, 3)}, false);
    // The repeated point is dropped on construction, so no segment of zero length is left for
    // which a direction would be undefined.
    EXPECT_EQ(repeated.Points().size(), 2u);
    ExpectNear(repeated.DirectionAt(0.0f), vec3(0, 0, 1), 1e-6f, "a repeated point makes no segment");
}

TEST(PathFollower, CoversFourteenPointFourUnitsInFourAndAHalfSecondsAtThreePointTwo) {
    World world;
    // As a test drive does it: the car appears somewhere, gets the route and speed 0 ...
    SceneObject& car = world.CreateObject("Car");
    // Position and rotation are deliberately off the route, so the checks below can pass only if
    // the follower sets both.
    car.SetPosition(vec3(-3, 0, 7));
    car.SetEulerAngles(vec3(0, 90, 0));
    PathFollower& follower = car.AddComponent<PathFollower>();
    auto route = std::make_shared<Path>();
    route->points = kRoute;
    follower.SetPath(route);
    follower.speed = 0.0f;
    // A speed of 0 still has to place the object: after 1.5 s it stands at the route's start
    // although no distance was covered.
    for (int i = 0; i < 90; ++i)
        world.Step(kFrame);
    ExpectNear(car.Position(), vec3(0, 0, 0), 1e-6f, "held at the start");
    EXPECT_EQ(follower.distanceTravelled, 0.0f);

    // ... then drives at 3.2 units per second for 4.5 s.
    follower.speed = 3.2f;
    // 270 frames are 4.5 s, and 4.5 * 3.2 = 14.4 units: the first segment and 4.4 units of the
    // second.
    for (int i = 0; i < 270; ++i)
        world.Step(kFrame);
    EXPECT_NEAR(follower.distanceTravelled, 14.4f, 1e-3f);
    ExpectNear(car.Position(), vec3(10, 0, 4.4f), 1e-3f, "14.4 units along the route");
    ExpectNear(car.Forward(), vec3(0, 0, 1), 1e-5f, "facing along the second segment");
}

TEST(PathFollower, EndsByStoppingOrLooping) {
    struct Case {
        PathEnd end;
        int completions;
        bool playing;
        float distance;
        vec3 position;
    };
    // 25 units at 5 per second over the 20-unit route.
    const Case cases[] = {
        {PathEnd::Stop, 1, false, 20.0f, vec3(10, 0, 10)},
        {PathEnd::Loop, 1, true, 25.0f, vec3(5, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end == PathEnd::Stop ? "stop" : "loop");
        World world;
        SceneObject& o = world.CreateObject("Mover");
        PathFollower& f = o.AddComponent<PathFollower>();
        f.SetPoints(kRoute);
        f.endOfPath = c.end;
        f.speed = 5.0f;
        int completions = 0;
        std::vector<float> distanceAtCompletion;
        // The distance is recorded inside the call because a looping follower has moved on by the
        // time the test can look.
        f.onComplete = [&] {
            ++completions;
            distanceAtCompletion.push_back(f.distanceTravelled);
        };
        for (int i = 0; i < 300; ++i)
            world.Step(kFrame);
        EXPECT_EQ(completions, c.completions);
        EXPECT_EQ(f.playing, c.playing);
        EXPECT_NEAR(f.distanceTravelled, c.distance, 1e-3f);
        ExpectNear(o.Position(), c.position, 1e-3f, "where it ends");
        ASSERT_EQ(distanceAtCompletion.size(), 1u);
        // 20 units at 5 per second: the step of frame 240 reaches the end, to the frame.
        EXPECT_NEAR(distanceAtCompletion[0], 20.0f, 1e-4f) << "in the step that reaches the end";
    }
}

TEST(PathFollower, CompletesInTheSameFrameAsATweenOfTheSameDuration) {
    struct Case {
        const char* name;
        float speed;
        std::vector<vec3> route;
    };
    // Speeds whose frame distance does not add up exactly in float.
    const Case cases[] = {
        {"20 units at 3 per second", 3.0f, kRoute},
        {"20 units at 3.2 per second", 3.2f, kRoute},
        {"7 units at 0.7 per second", 0.7f, {vec3(0, 0, 0), vec3(0, 0, 7)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        SceneObject& car = world.CreateObject("Car");
        PathFollower& f = car.AddComponent<PathFollower>();
        f.SetPoints(c.route);
        f.speed = c.speed;
        SceneObject& twin = world.CreateObject("Twin");
        // Zero stands for "not finished yet" in both counters, and the loop below runs until
        // neither is zero.
        std::uint64_t followerFrame = 0;
        std::uint64_t tweenFrame = 0;
        f.onComplete = [&] { followerFrame = world.time.frameCount; };
        // The tween lasts exactly as long as the drive should: 20 / 3 s is 400 frames, 20 / 3.2 s
        // is 375 and 7 / 0.7 s is 600. Rounding that builds up in the follower's distance must not
        // shift its end by a frame. All three fit within the cap of 1000 frames.
        world.Tweens()
            .LocalPosition(twin, vec3(1, 0, 0), f.Length() / c.speed)
            .OnComplete([&] { tweenFrame = world.time.frameCount; });
        for (int i = 0; i < 1000 && (followerFrame == 0 || tweenFrame == 0); ++i)
            world.Step(kFrame);
        // Without this check, two counters still at zero would compare as equal.
        ASSERT_NE(tweenFrame, 0u);
        EXPECT_EQ(followerFrame, tweenFrame);
        EXPECT_FALSE(f.playing);
        // Compared exactly: on stopping, the distance has to be the route's length itself, not a
        // sum that comes close to it.
        EXPECT_EQ(f.distanceTravelled, f.Length());
    }
}

// A lap of length 0 would be complete again at every step, or endlessly within one. The follower
// therefore has to report completion once and stop playing, even when set to loop. Speed stays at
// its default, since there is no distance to cover.
TEST(PathFollower, ARouteWithoutLengthCompletesAtOnce) {
    const std::vector<vec3> onePoint = {vec3(1, 0, 1)};
    const std::vector<vec3> repeated = {vec3(2, 0, 2), vec3(2, 0, 2)};
    for (PathEnd end : {PathEnd::Stop, PathEnd::Loop}) {
        for (const auto* route : {&onePoint, &repeated}) {
            SCOPED_TRACE(std::string(end == PathEnd::Stop ? "stop, " : "loop, ") +
                         (route == &onePoint ? "one point" : "a repeated point"));
            World world;
            SceneObject& o = world.CreateObject("Mover");
            PathFollower& f = o.AddComponent<PathFollower>();
            f.SetPoints(*route, end == PathEnd::Loop);
            f.endOfPath = end;
            int completions = 0;
            f.onComplete = [&] { ++completions; };
            // Running 30 frames, not one, shows that the completion is not repeated later.
            for (int i = 0; i < 30; ++i)
                world.Step(kFrame);
            EXPECT_EQ(completions, 1);
            EXPECT_FALSE(f.playing);
            // The object is still placed on the route's first point.
            EXPECT_EQ(o.Position(), route->front());
        }
    }
}

TEST(PathFollower, ALoopCompletesAtEveryLapEvenWithinOneLongStep) {
    World world;
    SceneObject& o = world.CreateObject("Mover");
    PathFollower& f = o.AddComponent<PathFollower>();
    f.SetPoints({vec3(0, 0, 0), vec3(1, 0, 0)});
    f.endOfPath = PathEnd::Loop;
    f.speed = 1.0f;
    std::vector<std::uint64_t> lapFrames;
    f.onComplete = [&] { lapFrames.push_back(world.time.frameCount); };
    world.Step(3.5f); // three laps and a half in one step
    // The step ends laps at distances 1, 2 and 3, so onComplete runs three times with the same
    // frameCount.
    EXPECT_EQ(lapFrames.size(), 3u);
    ExpectNear(o.Position(), vec3(0.5f, 0, 0), 1e-5f, "half way round the fourth lap");
    // At 60 frames a second, each further lap ends in its own frame: the 4th lap ends 30 frames on.
    for (int i = 0; i < 30; ++i)
        world.Step(kFrame);
    ASSERT_EQ(lapFrames.size(), 4u);
    EXPECT_EQ(lapFrames[3], lapFrames[2] + 30);

    // A call that stops the follower hears of no further lap of that step.
    lapFrames.clear();
    f.onComplete = [&] {
        lapFrames.push_back(world.time.frameCount);
        f.Stop();
    };
    // From distance 4, a step of 2.5 s would pass the lap ends at 5 and 6. Stop is called at the
    // first, so playing has to be looked at again after each call to onComplete.
    world.Step(2.5f);
    EXPECT_EQ(lapFrames.size(), 1u);
}

TEST(PathFollower, StopHoldsTheObjectAndPlayResumes) {
    World world;
    SceneObject& o = world.CreateObject("Mover");
    PathFollower& f = o.AddComponent<PathFollower>();
    f.SetPoints(kRoute);
    f.speed = 6.0f;
    for (int i = 0; i < 60; ++i)
        world.Step(kFrame);
    f.Stop();
    // One second at 6 units per second has been driven. Both values are compared exactly below, as
    // a stopped follower may not drift at all.
    const vec3 held = o.Position();
    const float distance = f.distanceTravelled;
    for (int i = 0; i < 60; ++i)
        world.Step(kFrame);
    EXPECT_EQ(o.Position(), held);
    EXPECT_EQ(f.distanceTravelled, distance);
    f.Play();
    for (int i = 0; i < 60; ++i)
        world.Step(kFrame);
    // Stop keeps the distance, so Play goes on from 6 and reaches 12, which is 2 units into the
    // second segment. A restart would end at 6.
    EXPECT_NEAR(f.distanceTravelled, 12.0f, 1e-3f);
    ExpectNear(o.Position(), vec3(10, 0, 2), 1e-3f, "six more units");
}

TEST(PathFollower, EveryRouteSourceLeadsTheSameWay) {
    World world;
    auto asset = std::make_shared<Path>();
    asset->points = kRoute;
    std::vector<Ref<SceneObject>> marks;
    for (const vec3& p : kRoute) {
        SceneObject& m = world.CreateObject("Mark");
        m.SetPosition(p);
        // Pointers to these objects are held while more are created, so the World has to keep its
        // objects at fixed addresses.
        marks.emplace_back(&m);
    }
    std::vector<SceneObject*> movers;
    for (int source = 0; source < 3; ++source) {
        SceneObject& o = world.CreateObject("Mover");
        PathFollower& f = o.AddComponent<PathFollower>();
        // The fields are set directly, without SetPath or SetPoints, so the follower has to find
        // its route from whichever one is filled.
        if (source == 0) f.path = asset;
        if (source == 1) f.points = kRoute;
        if (source == 2) f.waypoints = marks;
        f.speed = 4.0f;
        movers.push_back(&o);
    }
    // 150 frames are 2.5 s, and 2.5 * 4 = 10 units, which is exactly the route's corner.
    for (int i = 0; i < 150; ++i)
        world.Step(kFrame);
    for (SceneObject* o : movers)
        ExpectNear(o->Position(), vec3(10, 0, 0), 1e-3f, o->name);

    // A new asset is taken up at once, from the distance already travelled.
    auto back = std::make_shared<Path>();
    back->points = {vec3(0, 0, 0), vec3(0, 0, -20)};
    // Replacing the asset does not reset distanceTravelled: the 10 units already covered now count
    // along -Z, and one more frame adds 4 / 60.
    movers[0]->GetComponent<PathFollower>()->path = back;
    world.Step(kFrame);
    ExpectNear(movers[0]->Position(), vec3(0, 0, -10.0f - 4.0f * kFrame), 1e-3f, "the new route");
}

TEST(PathFollower, APathAssetLoadsFromData) {
    // Registration comes before the load, which has to turn the "type" name in the JSON into a
    // Path.
    RegisterEngineTypes();
    testing_support::TempDir dir;
    dir.Write("paths/test_drive.json",
              R"({"type": "Path", "points": [[0, 0, 0], [3, 0, 4]], "closed": true})");
    World world;
    // The root has to be set before Load, because the asset is named by a path relative to it.
    world.Assets().SetDataRoot(dir.Path());
    std::vector<LoadError> errors;
    auto path = world.Assets().Load<Path>("paths/test_drive.json", errors);
    ASSERT_TRUE(path) << (errors.empty() ? "" : errors[0].message);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(path->closed);
    ASSERT_EQ(path->points.size(), 2u);
    EXPECT_EQ(path->points[1], vec3(3, 0, 4));
}

TEST(PathFollower, WithoutARouteItLeavesTheObjectAlone) {
    World world;
    SceneObject& o = world.CreateObject("Mover");
    o.SetPosition(vec3(1, 2, 3));
    PathFollower& f = o.AddComponent<PathFollower>();
    // The list is not empty but holds no usable point, which must count as having no route rather
    // than as a waypoint at the origin.
    f.waypoints.emplace_back(nullptr); // a missing reference
    for (int i = 0; i < 10; ++i)
        world.Step(kFrame);
    EXPECT_EQ(o.Position(), vec3(1, 2, 3));
    EXPECT_EQ(f.distanceTravelled, 0.0f);
}
