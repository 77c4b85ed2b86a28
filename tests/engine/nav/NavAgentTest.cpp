/*
 * Agents are placed in small worlds, given destinations and stepped at a fixed 60 frames a second,
 * while position, velocity and path state are checked. A request is pending until the navigation
 * step of a frame computes its path; the agent then follows it until the arrival test holds. With
 * a floor, paths run over a grid that is made from static solid colliders and stays as it is until
 * rebuilt; without one, agents walk straight. Cases that must not affect each other get a world of
 * their own, the rest use the fixture's.
 */
#include "engine/nav/NavAgent.h"

#include "engine/core/World.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MovingBody.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The test a parking car makes after every frame.
bool Arrived(const NavAgent& a) {
    // A new request has no path yet, so the last condition would already hold for it; the pending
    // check keeps that from counting as an arrival. An agent that still has a path must also have
    // come to rest.
    return !a.PathPending() && a.RemainingDistance() <= a.stoppingDistance &&
           (!a.HasPath() || a.Velocity() == vec3(0.0f));
}

// Leaves height out, because agents keep their own y while destinations are given on the floor.
float Distance2D(const vec3& a, const vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Horizontal distance from p to a box (0 inside).
float DistanceToBox(const vec3& p, const vec3& min, const vec3& max) {
    // At most one of the outer terms is positive. For a box from -1 to 1, x = -5 gives max(4, 0,
    // -6) = 4, while x = 0.5 gives max(-1.5, 0, -0.5) = 0.
    const float dx = std::max({min.x - p.x, 0.0f, p.x - max.x});
    const float dz = std::max({min.z - p.z, 0.0f, p.z - max.z});
    return std::hypot(dx, dz);
}

NavFloor& AddFloor(World& w, vec2 size) {
    NavFloor& f = w.CreateObject("Floor").AddComponent<NavFloor>();
    f.size = size;
    return f;
}

BoxCollider& AddBox(World& w, const vec3& position, const vec3& size) {
    SceneObject& o = w.CreateObject("Box");
    o.SetPosition(position);
    BoxCollider& b = o.AddComponent<BoxCollider>();
    b.size = size;
    return b;
}

NavAgent& AddAgent(World& w, const vec3& position) {
    SceneObject& o = w.CreateObject("Agent");
    o.SetPosition(position);
    return o.AddComponent<NavAgent>();
}

// Reads the world's current grid. A missing grid is recorded as a failure, but the test goes on.
const NavGrid& GridOf(World& w) {
    const NavGrid* grid = w.Navigation().Grid();
    EXPECT_NE(grid, nullptr);
    // ASSERT cannot be used in a function that returns a value, so an empty grid stands in. It is
    // static so that the returned reference stays valid.
    static const NavGrid kEmpty;
    return grid ? *grid : kEmpty;
}

// Heading in degrees from 0 up to 360, with 0 along +z and 90 along +x. atan2 gives negative
// angles for the other half, so facing -x comes out as -90 and is turned into 270.
float YawOf(const SceneObject& o) {
    const vec3 f = o.Forward();
    float yaw = std::atan2(f.x, f.z) * kRadToDeg;
    return yaw < 0.0f ? yaw + 360.0f : yaw;
}

class NavAgentTest : public ::testing::Test {
protected:
    World world;

    // The leading :: is needed because the member of the same name hides the free function inside
    // the class.
    NavFloor& AddFloor(vec2 size) { return ::AddFloor(world, size); }
    BoxCollider& AddBox(const vec3& position, const vec3& size) { return ::AddBox(world, position, size); }
    NavAgent& AddAgent(const vec3& position) { return ::AddAgent(world, position); }
    const NavGrid& Grid() { return GridOf(world); }
    // Steps until the agent has arrived; the frames it took, or -1.
    int RunUntilArrived(NavAgent& a, int maxFrames = 1200) {
        // Counts from 1 and steps before it tests, so an agent that has already arrived still
        // takes one frame and 0 is never returned. The default limit of 1200 frames is 20 seconds.
        for (int frame = 1; frame <= maxFrames; ++frame) {
            world.Step(kFrame);
            if (Arrived(a)) return frame;
        }
        return -1;
    }
};

// Sets a destination from a frame hook or from an after-frame hook, and writes down what the
// agent says about its path at both hooks.
class Requester : public Component {
public:
    Ref<NavAgent> agent;
    vec3 target{0.0f};
    // Chooses the hook that makes the request: false for OnFrame, true for OnAfterFrame.
    bool late = false;
    // The first Step runs with frameCount 1, as the expected journals show, so by default the
    // request falls in the first frame.
    std::uint64_t requestFrame = 1;
    std::vector<std::string> journal;

    void OnFrame() override {
        // The request comes before the note, so the journal shows the path state straight after
        // asking.
        if (!late) Request();
        Note("frame");
    }
    void OnAfterFrame() override {
        if (late) Request();
        Note("after");
    }

private:
    void Request() {
        // Asks in one frame only; later frames just watch what becomes of the path.
        if (GetWorld().time.frameCount == requestFrame) agent->SetDestination(target);
    }
    void Note(const std::string& hook) {
        // Builds entries such as "1frame:pending" or "2after:path": frame number, hook, then the
        // states that hold.
        journal.push_back(std::to_string(GetWorld().time.frameCount) + hook +
                          (agent->PathPending() ? ":pending" : "") + (agent->HasPath() ? ":path" : ""));
    }
};

} // namespace

TEST_F(NavAgentTest, WalksAroundABoxAndPassesTheArrivalTest) {
    struct Case {
        float stoppingDistance;
        bool autoBraking;
    };
    // Covers braking and non-braking, each with and without a stopping distance, since these
    // settings decide how the walk ends.
    for (const Case c : {Case{0.0f, true}, Case{1.0f, true}, Case{0.0f, false}, Case{0.5f, false}}) {
        SCOPED_TRACE("stoppingDistance " + std::to_string(c.stoppingDistance) +
                     (c.autoBraking ? " braking" : " not braking"));
        World w;
        ::AddFloor(w, vec2(16, 16));
        BoxCollider& box = ::AddBox(w, vec3(0, 0.5f, 0), vec3(2, 1, 2));
        // The straight line from here to the destination runs through the middle of the box, so
        // the agent has to go round it.
        NavAgent& agent = ::AddAgent(w, vec3(-5, 0, 0.2f));
        agent.stoppingDistance = c.stoppingDistance;
        agent.autoBraking = c.autoBraking;
        const vec3 destination(5, 0, -0.2f);
        ASSERT_TRUE(agent.SetDestination(destination));
        EXPECT_TRUE(agent.PathPending());
        EXPECT_FALSE(Arrived(agent)) << "a pending path is not an arrival";

        vec3 boxMin;
        vec3 boxMax;
        w.Step(kFrame);
        // The bounds are read once and reused for every frame, which works because the box never
        // moves.
        box.WorldBounds(boxMin, boxMax);
        EXPECT_FALSE(agent.PathPending());
        EXPECT_TRUE(agent.HasPath());
        EXPECT_FALSE(Arrived(agent));
        float travelled = 0.0f;
        // Measuring starts after the first step, so the short way covered in that step is not part
        // of the total.
        vec3 last = agent.Owner().Position();
        int frames = 1;
        for (; frames < 1200 && !Arrived(agent); ++frames) {
            w.Step(kFrame);
            const vec3 p = agent.Owner().Position();
            travelled += Distance2D(p, last);
            last = p;
            ASSERT_TRUE(GridOf(w).IsWalkable(p)) << "frame " << frames << " at " << p.x << "," << p.z;
            // Checks the clearance in every frame, not just at corners; the small tolerance allows
            // for float rounding.
            ASSERT_GE(DistanceToBox(p, boxMin, boxMax), 0.55f - 1e-4f) << "frame " << frames;
        }
        ASSERT_TRUE(Arrived(agent));
        EXPECT_FALSE(agent.HasPath());
        EXPECT_EQ(agent.Velocity(), vec3(0.0f));
        EXPECT_EQ(agent.PathStatus(), NavPathStatus::Complete);
        // The direct distance is about 10.01, so more than 10.4 needs a detour. The stopping
        // distance is added back because the agent ends its walk that much earlier.
        EXPECT_GT(travelled + c.stoppingDistance, 10.4f) << "it went round the box";
        // Ten units at full speed take 10 / speed seconds, times 60 for frames. Going round and
        // speeding up must take longer than that.
        EXPECT_GT(frames, static_cast<int>(10.0f / agent.speed * 60.0f));
        const float left = Distance2D(agent.Owner().Position(), destination);
        EXPECT_LE(left, c.stoppingDistance + 2e-3f);
        // With the previous check this gives a narrow band: for a stopping distance of 1 the agent
        // must end between 0.9 and 1.002 from the destination.
        EXPECT_GE(left, c.stoppingDistance * 0.9f) << "it stops where the stopping distance begins";
        // And stays there.
        for (int i = 0; i < 30; ++i)
            w.Step(kFrame);
        EXPECT_EQ(agent.Owner().Position(), last);
        EXPECT_TRUE(Arrived(agent));
    }
}

// Pins down when a request turns into a path. Code that asks in a late hook has to expect a
// pending path through the next frame's OnFrame.
TEST_F(NavAgentTest, PathPendingLastsUntilTheNavigationStep) {
    struct Case {
        bool late;
        std::vector<std::string> journal;
    };
    const Case cases[] = {
        // Asked in a frame hook: computed in step 8 of the same frame.
        {false, {"1frame:pending", "1after:path", "2frame:path", "2after:path"}},
        // Asked in an after-frame hook: computed in step 8 of the next frame.
        {true, {"1frame", "1after:pending", "2frame:pending", "2after:path"}},
    };
    for (const Case& c : cases) {
        World w;
        ::AddFloor(w, vec2(10, 10));
        SceneObject& o = w.CreateObject("Agent");
        NavAgent& agent = o.AddComponent<NavAgent>();
        Requester& r = w.CreateObject("Requester").AddComponent<Requester>();
        r.agent = &agent;
        r.target = vec3(3, 0, 0);
        r.late = c.late;
        // Two steps with two hooks each give the four journal entries of a case.
        w.Step(kFrame);
        w.Step(kFrame);
        EXPECT_EQ(r.journal, c.journal) << (c.late ? "late" : "early");
    }
}

TEST_F(NavAgentTest, TheSameDestinationEveryFrameKeepsThePath) {
    // Identical runs: one asks once, the others every frame, one of them for a point that bobs a
    // centimetre in height (a carried target); they walk the very same way on one path search.
    enum class Ask { Once, EveryFrame, Bobbing };
    // Walks one agent through a world of its own, records its position after every frame and
    // returns the frame of its first arrival, or -1. The number of path searches is read at the
    // end.
    auto run = [](Ask ask, std::vector<vec3>& trace, std::uint64_t& paths) {
        World w;
        w.CreateObject("Floor").AddComponent<NavFloor>().size = vec2(16, 16);
        SceneObject& box = w.CreateObject("Box");
        box.SetPosition(vec3(0, 0.5f, 0));
        box.AddComponent<BoxCollider>().size = vec3(2, 1, 3);
        SceneObject& o = w.CreateObject("Agent");
        o.SetPosition(vec3(-5, 0, 0));
        NavAgent& a = o.AddComponent<NavAgent>();
        const vec3 destination(5, 0, 0.3f);
        a.SetDestination(destination);
        int arrivedAt = -1;
        for (int frame = 1; frame <= 600; ++frame) {
            // The request for frame 1 was made before the loop, so repeating starts with frame 2.
            if (ask != Ask::Once && frame > 1) {
                // Odd frames raise the target by 0.01 and even frames by nothing, so a bobbing
                // target differs from the last request every time.
                const float bob = ask == Ask::Bobbing ? 0.01f * static_cast<float>(frame % 2) : 0.0f;
                a.SetDestination(destination + vec3(0, bob, 0));
                EXPECT_FALSE(a.PathPending()) << "frame " << frame;
            }
            w.Step(kFrame);
            trace.push_back(o.Position());
            // Keeps the first arrival only. The loop runs on to 600 frames, so the traces have
            // equal length and repeated requests after arrival are covered too.
            if (arrivedAt < 0 && Arrived(a)) arrivedAt = frame;
        }
        paths = w.Navigation().PathsComputed();
        return arrivedAt;
    };
    std::vector<vec3> once;
    std::vector<vec3> repeated;
    std::vector<vec3> bobbing;
    std::uint64_t pathsOnce = 0;
    std::uint64_t pathsRepeated = 0;
    std::uint64_t pathsBobbing = 0;
    const int a = run(Ask::Once, once, pathsOnce);
    const int b = run(Ask::EveryFrame, repeated, pathsRepeated);
    const int c = run(Ask::Bobbing, bobbing, pathsBobbing);
    EXPECT_GT(a, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    // An exact comparison of floats: repeating a request must not disturb the walk even by
    // rounding.
    EXPECT_EQ(once, repeated);
    EXPECT_EQ(once, bobbing);
    EXPECT_EQ(pathsOnce, 1u);
    EXPECT_EQ(pathsRepeated, 1u);
    EXPECT_EQ(pathsBobbing, 1u);
}

// Every agent must settle, either arrived or waiting, and no pair may end up overlapping. How many
// arrive depends on whether the destinations leave room for all.
TEST_F(NavAgentTest, AgentsKeepApart) {
    struct Case {
        const char* what;
        std::vector<vec3> starts;
        std::vector<vec3> destinations;
        // The frame in which each agent gets its destination, by index. The 90 in the second case
        // sends the other agent 1.5 seconds later.
        std::vector<int> startFrames;
        // Agents sent to one spot cannot all stand on it: one that can get no nearer waits.
        int arrivals;
    };
    const vec3 o(0.0f);
    const Case cases[] = {
        {"two to the same point together", {vec3(-4, 0, 0), vec3(4, 0, 0.5f)}, {o, o}, {0, 0}, 1},
        // One already standing there is pushed aside by the next.
        {"two to the same point, one after the other",
         {vec3(-4, 0, 0), vec3(4, 0, 0.5f)},
         {o, o},
         {0, 90},
         2},
        {"five to the same point",
         {vec3(-4, 0, 0), vec3(4, 0, 0), vec3(0, 0, 4), vec3(0, 0, -4), vec3(3, 0, 3)},
         {o, o, o, o, o},
         {0, 0, 0, 0, 0},
         1},
        {"two from the same spot", {vec3(1, 0, 1), vec3(1, 0, 1)}, {vec3(1, 0, 1), vec3(1, 0, 1)}, {0, 0}, 2},
        {"two meeting head on", {vec3(-5, 0, 0), vec3(5, 0, 0)}, {vec3(5, 0, 0), vec3(-5, 0, 0)}, {0, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        ::AddFloor(w, vec2(20, 20));
        std::vector<NavAgent*> agents;
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            NavAgent& a = ::AddAgent(w, c.starts[i]);
            // The radii differ, from 0.40 for the first agent up to 0.60 for a fifth, so spacing
            // must use each agent's own radius.
            a.radius = 0.4f + 0.05f * static_cast<float>(i);
            agents.push_back(&a);
        }
        // Runs the full ten seconds instead of stopping at the first arrival, because pushing may
        // go on after that.
        for (int frame = 0; frame < 600; ++frame) {
            for (std::size_t i = 0; i < agents.size(); ++i)
                if (frame == c.startFrames[i]) agents[i]->SetDestination(c.destinations[i]);
            w.Step(kFrame);
        }
        int arrivals = 0;
        for (std::size_t i = 0; i < agents.size(); ++i) {
            const bool arrived = Arrived(*agents[i]);
            arrivals += arrived ? 1 : 0;
            EXPECT_TRUE(arrived || agents[i]->IsWaiting()) << "agent " << i << " settled";
            EXPECT_EQ(agents[i]->Velocity(), vec3(0.0f)) << "agent " << i;
            // Visits each pair once. For the first two agents the least distance is 0.40 + 0.45 -
            // 0.02 = 0.83.
            for (std::size_t j = i + 1; j < agents.size(); ++j)
                EXPECT_GE(Distance2D(agents[i]->Owner().Position(), agents[j]->Owner().Position()),
                          agents[i]->radius + agents[j]->radius - 0.02f)
                    << "agents " << i << " and " << j;
        }
        EXPECT_EQ(arrivals, c.arrivals);
    }
}

TEST_F(NavAgentTest, AWaitingAgentWalksOnWhenItsSpotIsFree) {
    AddFloor(vec2(20, 20));
    NavAgent& first = AddAgent(vec3(-4, 0, 0));
    NavAgent& second = AddAgent(vec3(4, 0, 0.3f));
    first.SetDestination(vec3(0));
    second.SetDestination(vec3(0));
    for (int i = 0; i < 300; ++i)
        world.Step(kFrame);
    // Which agent gets the spot is left open, so the roles are read from the outcome.
    NavAgent& waiting = first.IsWaiting() ? first : second;
    NavAgent& standing = first.IsWaiting() ? second : first;
    ASSERT_TRUE(waiting.IsWaiting());
    ASSERT_TRUE(Arrived(standing));
    EXPECT_FALSE(Arrived(waiting));
    // Waiting is not giving up: the path is kept, which is what lets the agent go on later without
    // a new request.
    EXPECT_TRUE(waiting.HasPath());
    EXPECT_GT(waiting.RemainingDistance(), 0.5f) << "it says how far it still is";
    const vec3 held = waiting.Owner().Position();
    for (int i = 0; i < 60; ++i)
        world.Step(kFrame);
    EXPECT_LT(Distance2D(waiting.Owner().Position(), held), 0.02f) << "it stands still while it waits";

    // Sends the standing agent six units away. The waiting one gets no new destination and must
    // notice by itself that the spot is free.
    standing.SetDestination(vec3(0, 0, 6));
    EXPECT_GE(RunUntilArrived(waiting), 0);
    EXPECT_LT(Distance2D(waiting.Owner().Position(), vec3(0)), 1e-3f);
}

// Both walk the same line in opposite directions, so neither can arrive unless they make way for
// each other.
TEST_F(NavAgentTest, HeadOnAgentsPassEachOtherAndReachTheirDestinations) {
    AddFloor(vec2(20, 20));
    NavAgent& a = AddAgent(vec3(-5, 0, 0));
    NavAgent& b = AddAgent(vec3(5, 0, 0));
    a.SetDestination(vec3(5, 0, 0));
    b.SetDestination(vec3(-5, 0, 0));
    // Starts far above the ten units between the agents, so the first frame replaces it.
    float closest = 100.0f;
    for (int frame = 0; frame < 600; ++frame) {
        world.Step(kFrame);
        closest = std::min(closest, Distance2D(a.Owner().Position(), b.Owner().Position()));
    }
    EXPECT_LT(Distance2D(a.Owner().Position(), vec3(5, 0, 0)), 1e-3f);
    EXPECT_LT(Distance2D(b.Owner().Position(), vec3(-5, 0, 0)), 1e-3f);
    EXPECT_GT(closest, 0.5f) << "they step aside rather than walk through each other";
}

TEST_F(NavAgentTest, AgentsPushedAboutInAPassageNeverStepOntoClosedCells) {
    // Two machines leave a passage two agents wide; three agents cross it each way.
    AddFloor(vec2(24, 16));
    // The boxes are 5 deep and centred at z = 3.6 and -3.6, so their inner faces lie at 3.6 - 2.5
    // = 1.1 on either side, a gap of 2.2.
    AddBox(vec3(0, 0.5f, 3.6f), vec3(3, 1, 5));
    AddBox(vec3(0, 0.5f, -3.6f), vec3(3, 1, 5));
    std::vector<NavAgent*> agents;
    std::vector<vec3> destinations;
    for (int i = 0; i < 3; ++i) {
        // The lanes are at z = -1, 0 and 1. The agents from the other side use -z, so over the
        // three rounds each lane has one agent going each way.
        const float z = -1.0f + static_cast<float>(i);
        agents.push_back(&AddAgent(vec3(-8, 0, z)));
        destinations.push_back(vec3(8, 0, z));
        agents.push_back(&AddAgent(vec3(8, 0, -z)));
        destinations.push_back(vec3(-8, 0, -z));
    }
    for (std::size_t i = 0; i < agents.size(); ++i)
        agents[i]->SetDestination(destinations[i]);
    for (int frame = 0; frame < 1200; ++frame) {
        world.Step(kFrame);
        // Checked after every frame for every agent, because a push could put one onto a closed
        // cell for a moment without showing in the final positions.
        for (std::size_t i = 0; i < agents.size(); ++i)
            ASSERT_TRUE(Grid().IsWalkable(agents[i]->Owner().Position()))
                << "agent " << i << " frame " << frame;
    }
    for (std::size_t i = 0; i < agents.size(); ++i) {
        EXPECT_TRUE(Arrived(*agents[i])) << "agent " << i;
        // Neighbours' destinations are a metre apart, just touching: the last pushes may shift
        // an agent that has arrived by a few millimetres.
        EXPECT_LT(Distance2D(agents[i]->Owner().Position(), destinations[i]), 0.01f) << "agent " << i;
    }
}

// Disabling drops the path, velocity and any new request, and leaves the object free to be placed
// anywhere. Enabling brings the agent back to the nearest walkable point, but keeps its height.
TEST_F(NavAgentTest, ADisabledAgentStaysAndIsPutOnTheGridWhenEnabled) {
    AddFloor(vec2(16, 16));
    AddBox(vec3(0, 0.5f, 3), vec3(2, 1, 2));
    NavAgent& agent = AddAgent(vec3(-5, 0, 0));
    agent.SetDestination(vec3(5, 0, 0));
    for (int i = 0; i < 30; ++i)
        world.Step(kFrame);
    ASSERT_TRUE(agent.HasPath());

    agent.SetEnabled(false);
    const vec3 held = agent.Owner().Position();
    for (int i = 0; i < 30; ++i)
        world.Step(kFrame);
    EXPECT_EQ(agent.Owner().Position(), held);
    EXPECT_FALSE(agent.HasPath());
    EXPECT_EQ(agent.Velocity(), vec3(0.0f));
    EXPECT_FALSE(agent.SetDestination(vec3(0, 0, -5))) << "a disabled agent takes no destination";
    EXPECT_FALSE(agent.PathPending());

    // Parked inside the obstacle while disabled (a car turned on its spot, say).
    const vec3 inside(0.3f, 0.7f, 3.2f);
    // The box covers x from -1 to 1 and z from 2 to 4, so this point lies well inside it.
    agent.Owner().SetPosition(inside);
    ASSERT_FALSE(Grid().IsWalkable(inside));
    agent.SetEnabled(true);
    // The position is read after one step with the agent enabled, and by then it must be back on
    // the grid.
    world.Step(kFrame);
    const vec3 placed = agent.Owner().Position();
    EXPECT_TRUE(Grid().IsWalkable(placed));
    vec3 nearest;
    // The expected spot comes from the grid's own search, so the test does not depend on cell size
    // or clearance.
    ASSERT_TRUE(Grid().NearestWalkable(inside, nearest));
    EXPECT_FLOAT_EQ(placed.x, nearest.x);
    EXPECT_FLOAT_EQ(placed.z, nearest.z);
    EXPECT_FLOAT_EQ(placed.y, inside.y) << "the agent keeps its own height";

    // On a walkable cell already, enabling again moves nothing.
    agent.SetEnabled(false);
    // Switched off and on with no step in between, so no frame ever runs with the agent disabled.
    agent.SetEnabled(true);
    world.Step(kFrame);
    EXPECT_EQ(agent.Owner().Position(), placed);
}

TEST_F(NavAgentTest, AnUnreachableDestinationLeadsToTheNearestReachablePoint) {
    AddFloor(vec2(14, 10));
    // A closed pen on the right.
    AddBox(vec3(3, 0.5f, -2), vec3(4, 1, 0.4f));
    // The four walls form a closed ring around (3, 0), so no route leads in.
    AddBox(vec3(3, 0.5f, 2), vec3(4, 1, 0.4f));
    AddBox(vec3(1, 0.5f, 0), vec3(0.4f, 1, 4));
    AddBox(vec3(5, 0.5f, 0), vec3(0.4f, 1, 4));
    NavAgent& agent = AddAgent(vec3(-5, 0, 0));
    const vec3 insidePen(3, 0, 0.5f);
    agent.SetDestination(insidePen);
    world.Step(kFrame);
    // Partial tells the caller that the path ends short of the destination, although the agent
    // still has a path and walks it.
    EXPECT_EQ(agent.PathStatus(), NavPathStatus::Partial);
    ASSERT_TRUE(agent.HasPath());
    const vec3 end = agent.PathCorners().back();
    std::vector<vec3> expected;
    // The expected route is searched on a copy, so the world's own grid is left alone. It starts
    // from the agent's first position, because the path was computed there and the agent has moved
    // since.
    NavGrid copy = Grid();
    copy.FindPath(vec3(-5, 0, 0), insidePen, expected);
    EXPECT_EQ(end, expected.back());
    EXPECT_GE(RunUntilArrived(agent), 0);
    // The agent counts as arrived at the end of its partial path, not at the point it was sent to.
    EXPECT_LT(Distance2D(agent.Owner().Position(), end), 1e-3f);
    EXPECT_TRUE(Grid().IsWalkable(agent.Owner().Position()));
    // Outside the pen, at its wall: the nearest the agent can get.
    EXPECT_LT(Distance2D(agent.Owner().Position(), insidePen), 2.6f);
}

TEST_F(NavAgentTest, WithoutAFloorAgentsWalkStraightThroughEverything) {
    // Stands right across the way. With no NavFloor in the world there is no grid, so colliders do
    // not turn the agent aside.
    AddBox(vec3(0, 0.5f, 0), vec3(2, 1, 2));
    NavAgent& agent = AddAgent(vec3(-5, 0, 0));
    agent.SetDestination(vec3(5, 0, 0));
    float maxOffLine = 0.0f;
    for (int i = 0; i < 300 && !Arrived(agent); ++i) {
        world.Step(kFrame);
        // Start and destination both have z = 0, so the largest |z| is the greatest distance from
        // the straight line.
        maxOffLine = std::max(maxOffLine, std::abs(agent.Owner().Position().z));
    }
    EXPECT_EQ(world.Navigation().Grid(), nullptr);
    EXPECT_TRUE(Arrived(agent));
    EXPECT_LT(Distance2D(agent.Owner().Position(), vec3(5, 0, 0)), 1e-3f);
    EXPECT_LT(maxOffLine, 1e-5f);
}

TEST_F(NavAgentTest, SpeedsUpAndBrakesWithinItsLimits) {
    for (bool braking : {true, false}) {
        SCOPED_TRACE(braking ? "braking" : "not braking");
        World w;
        SceneObject& o = w.CreateObject("Agent");
        NavAgent& a = o.AddComponent<NavAgent>();
        a.autoBraking = braking;
        // Straight ahead along +z, so no turn is mixed into the measured speeds.
        a.SetDestination(vec3(0, 0, 6));
        std::vector<float> speeds;
        for (int i = 0; i < 300 && !Arrived(a); ++i) {
            w.Step(kFrame);
            speeds.push_back(glm::length(a.Velocity()));
        }
        ASSERT_TRUE(Arrived(a));
        ASSERT_GT(speeds.size(), 3u);
        // From rest, one frame can add acceleration / 60 and no more.
        EXPECT_NEAR(speeds[0], a.acceleration * kFrame, 1e-5f);
        for (std::size_t i = 1; i < speeds.size(); ++i) {
            EXPECT_LE(speeds[i], a.speed + 1e-5f);
            // Limits only the gain in speed. A drop is left open, because without braking the
            // speed falls from full to zero in one frame.
            EXPECT_LE(speeds[i] - speeds[i - 1], a.acceleration * kFrame + 1e-4f) << "frame " << i;
        }
        EXPECT_EQ(speeds.back(), 0.0f);
        // The last entry is the frame of arrival with speed 0, so the one before it shows how the
        // agent came in.
        const float beforeLast = speeds[speeds.size() - 2];
        if (braking)
            EXPECT_LT(beforeLast, 0.5f) << "it slowed down before the end";
        else
            EXPECT_FLOAT_EQ(beforeLast, a.speed) << "full speed up to the end";
    }
}

TEST_F(NavAgentTest, TurnsTowardsItsMovementAtItsAngularSpeed) {
    NavAgent& agent = AddAgent(vec3(0, 0, 0));
    // Slow enough that in two seconds the agent covers at most 2 of the 10 units, so it is still
    // walking when the last heading is read.
    agent.speed = 1.0f;
    agent.SetDestination(vec3(0, 0, -10)); // behind it
    std::vector<float> yaw;
    for (int i = 0; i < 120; ++i) {
        world.Step(kFrame);
        yaw.push_back(YawOf(agent.Owner()));
    }
    // The turn is 2 degrees a frame, or 120 a second: 2 after the first frame, 60 after 30 frames.
    // The half turn is complete after 90, and the heading then stays at 180.
    EXPECT_NEAR(yaw[0], 2.0f, 1e-3f);
    EXPECT_NEAR(yaw[29], 60.0f, 1e-2f);
    EXPECT_NEAR(yaw[119], 180.0f, 1e-2f);
    EXPECT_NEAR(agent.Owner().Forward().z, -1.0f, 1e-4f);
}

TEST_F(NavAgentTest, StoppedAgentBrakesAndKeepsItsPath) {
    NavAgent& agent = AddAgent(vec3(0, 0, 0));
    agent.SetDestination(vec3(0, 0, 20));
    for (int i = 0; i < 60; ++i)
        world.Step(kFrame);
    // A pause, not a cancellation: the agent comes to rest but keeps its path, and so does not
    // count as arrived.
    agent.isStopped = true;
    for (int i = 0; i < 60; ++i)
        world.Step(kFrame);
    EXPECT_EQ(agent.Velocity(), vec3(0.0f));
    EXPECT_TRUE(agent.HasPath());
    EXPECT_FALSE(Arrived(agent));
    const vec3 held = agent.Owner().Position();
    world.Step(kFrame);
    EXPECT_EQ(agent.Owner().Position(), held);
    // Clearing the flag is enough to go on to the old destination; no second request is made.
    agent.isStopped = false;
    EXPECT_GE(RunUntilArrived(agent), 0);
    EXPECT_LT(Distance2D(agent.Owner().Position(), vec3(0, 0, 20)), 1e-3f);
}

TEST_F(NavAgentTest, WarpAndResetPathDropThePath) {
    AddFloor(vec2(16, 16));
    AddBox(vec3(0, 0.5f, 0), vec3(2, 1, 2));
    NavAgent& agent = AddAgent(vec3(-5, 0, 0));
    agent.SetDestination(vec3(5, 0, 0));
    world.Step(kFrame);
    ASSERT_TRUE(agent.HasPath());
    // The target lies inside the box, so the agent is put on a walkable point near it, and the
    // warp still reports success.
    ASSERT_TRUE(agent.Warp(vec3(0.2f, 0, 0.1f))); // into the box
    EXPECT_FALSE(agent.HasPath());
    EXPECT_FALSE(agent.PathPending());
    EXPECT_TRUE(Grid().IsWalkable(agent.Owner().Position()));
    // An upper limit of 1.8 in all: 1.0 for half the box, 0.55 for the clearance that the other
    // tests check, and 0.25 of slack.
    EXPECT_LT(Distance2D(agent.Owner().Position(), vec3(0.2f, 0, 0.1f)), 1.0f + 0.55f + 0.25f);
    const vec3 warped = agent.Owner().Position();
    // A step with no path must not move the agent, which shows that the old destination is really
    // gone.
    world.Step(kFrame);
    EXPECT_EQ(agent.Owner().Position(), warped);

    agent.SetDestination(vec3(5, 0, 5));
    world.Step(kFrame);
    agent.ResetPath();
    EXPECT_FALSE(agent.HasPath());
    // With no path left the remaining distance reads as zero, so after a reset the arrival test
    // would hold as well.
    EXPECT_EQ(agent.RemainingDistance(), 0.0f);
    const vec3 reset = agent.Owner().Position();
    world.Step(kFrame);
    EXPECT_EQ(agent.Owner().Position(), reset);
    // After a reset, the same point is a new request.
    agent.SetDestination(vec3(5, 0, 5));
    EXPECT_TRUE(agent.PathPending());
}

TEST_F(NavAgentTest, TheGridComesFromStaticSolidCollidersAtSceneLoad) {
    struct Obstacle {
        const char* what;
        vec3 position;
        // Whether the obstacle must close the cells under it. Only the first one does.
        bool closes;
    };
    // The spots are at least 4 apart and inside the 12 by 12 floor, so a walkable result cannot
    // come from a neighbour or from lying off the floor.
    const Obstacle obstacles[] = {
        {"a static solid box", vec3(-4, 0.5f, -4), true},
        {"a trigger", vec3(0, 0.5f, -4), false},
        {"a box on a moving body", vec3(4, 0.5f, -4), false},
        {"a box on a navigation agent", vec3(-4, 0.5f, 4), false},
        {"a disabled box", vec3(0, 0.5f, 4), false},
        {"a box on an inactive object", vec3(4, 0.5f, 4), false},
        {"a box under a moving parent", vec3(4, 0.5f, 0), false},
    };
    // The builder captures obstacles by reference and runs during LoadScene below, while the array
    // is still in scope.
    world.scenes.SetList({{"factory", [&](World& w, std::vector<std::string>&) {
                               w.NewObjectUnderConstruction("Floor", nullptr).AddComponent<NavFloor>().size =
                                   vec2(12, 12);
                               for (const Obstacle& o : obstacles) {
                                   SceneObject& so = w.NewObjectUnderConstruction(o.what, nullptr);
                                   so.SetPosition(o.position);
                                   BoxCollider& box = so.AddComponent<BoxCollider>();
                                   // A std::string makes the == tests below compare text; two char
                                   // pointers would be compared by address. The label also selects
                                   // the setup, so changing one in the table means changing it
                                   // here.
                                   const std::string what = o.what;
                                   if (what == "a trigger") box.isTrigger = true;
                                   if (what == "a box on a moving body") so.AddComponent<MovingBody>();
                                   if (what == "a box on a navigation agent") so.AddComponent<NavAgent>();
                                   if (what == "a disabled box") box.SetEnabled(false);
                                   if (what == "a box on an inactive object") so.SetActive(false);
                                   if (what == "a box under a moving parent") {
                                       SceneObject& parent = w.NewObjectUnderConstruction("Car", nullptr);
                                       // The moving body sits on the parent only, so the grid
                                       // builder has to look up the hierarchy to leave this box
                                       // out.
                                       parent.AddComponent<MovingBody>();
                                       so.SetParent(&parent);
                                   }
                               }
                               return true;
                           }}});
    world.scenes.LoadScene(0);
    ASSERT_NE(world.Navigation().Grid(), nullptr) << "built at load, before any frame";
    for (const Obstacle& o : obstacles)
        EXPECT_EQ(!Grid().IsWalkable(o.position), o.closes) << o.what;
}

TEST_F(NavAgentTest, RebuildingTheGridTakesUpNewObstaclesAndReplans) {
    AddFloor(vec2(16, 16));
    NavAgent& agent = AddAgent(vec3(-6, 0, 0));
    agent.SetDestination(vec3(6, 0, 0));
    world.Step(kFrame);
    // One corner for an open straight walk: the list holds the destination and not the start.
    EXPECT_EQ(agent.PathCorners().size(), 1u);
    // A machine bought in the middle of the walk.
    BoxCollider& box = AddBox(vec3(0, 0.5f, 0), vec3(2, 1, 4));
    world.Step(kFrame);
    EXPECT_TRUE(Grid().IsWalkable(vec3(0, 0, 0))) << "colliders are looked up only when the grid is built";
    // Has to be called after colliders are added or removed during play. The new grid is in force
    // at once, with no step needed, and the agent's path must then be planned again around the
    // box.
    world.Navigation().RebuildGrid();
    EXPECT_FALSE(Grid().IsWalkable(vec3(0, 0, 0)));
    vec3 boxMin;
    vec3 boxMax;
    box.WorldBounds(boxMin, boxMax);
    // The agent has taken only two steps from x = -6, so it is still well short of the box and has
    // room to go round.
    for (int i = 0; i < 600 && !Arrived(agent); ++i) {
        world.Step(kFrame);
        ASSERT_GE(DistanceToBox(agent.Owner().Position(), boxMin, boxMax), 0.55f - 1e-4f);
    }
    EXPECT_TRUE(Arrived(agent));
    EXPECT_LT(Distance2D(agent.Owner().Position(), vec3(6, 0, 0)), 1e-3f);
}
