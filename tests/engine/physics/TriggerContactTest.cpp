#include "tests/engine/physics/PhysicsTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace engine;
using namespace physics_test;

namespace {

// Walks its mover along +X at a steady speed each frame. Before each physics step it notes
// whether the capsule overlaps the trigger box, by plain interval arithmetic (the oracle the
// reports are held to), and where the journal stood: a step's reports come after every
// OnPhysicsStep of that step and before those of the next.
class Walker : public Component {
public:
    float speed = 3.0f;
    float boxCenterX = 0.0f;
    float boxHalfX = 1.0f;
    float capsuleRadius = 0.5f;
    const std::vector<std::string>* journal = nullptr;
    std::vector<bool> overlapping;
    std::vector<std::size_t> marks;

    void OnFrame() override {
        if (auto* mover = Owner().GetComponent<CharacterMover>())
            mover->Move(vec3(speed * GetWorld().time.deltaTime, 0.0f, 0.0f));
    }
    void OnPhysicsStep() override {
        marks.push_back(journal->size());
        const float x = Owner().Position().x;
        overlapping.push_back(std::fabs(x - boxCenterX) <= boxHalfX + capsuleRadius);
    }
    std::vector<std::string> ReportsOfStep(std::size_t s) const {
        const std::size_t end = s + 1 < marks.size() ? marks[s + 1] : journal->size();
        return {journal->begin() + static_cast<std::ptrdiff_t>(marks[s]),
                journal->begin() + static_cast<std::ptrdiff_t>(end)};
    }
};

struct TriggerContacts : PhysicsFixture, ::testing::Test {};

} // namespace

TEST_F(TriggerContacts, WalkingThroughReportsEnterOnceStayEachLaterStepExitOnce) {
    Trigger("Station", vec3(5.0f, 1.0f, 0.0f));
    CharacterMover& mover = Mover("Player", vec3(0.0f));
    auto& walker = mover.Owner().AddComponent<Walker>();
    walker.boxCenterX = 5.0f;
    walker.journal = &journal;
    Frames(60);
    EXPECT_EQ(walker.marks.size(), 50u) << "60 frames at 1/60 s run 50 physics steps";
    Frames(180);

    int overlapSteps = 0;
    for (std::size_t s = 0; s < walker.overlapping.size(); ++s) {
        const bool now = walker.overlapping[s];
        const bool before = s > 0 && walker.overlapping[s - 1];
        overlapSteps += now ? 1 : 0;
        std::vector<std::string> expected;
        if (now && !before) expected = {"Station:enter:Player", "Player:enter:Station"};
        if (now && before) expected = {"Station:stay:Player", "Player:stay:Station"};
        if (!now && before) expected = {"Station:exit:Player", "Player:exit:Station"};
        EXPECT_EQ(walker.ReportsOfStep(s), expected) << "physics step " << s;
    }
    ASSERT_GT(overlapSteps, 20) << "the walk must spend many steps inside";
    EXPECT_FALSE(walker.overlapping.back()) << "the walk must end outside";
    EXPECT_EQ(Count(journal, "Station:enter:Player"), 1);
    EXPECT_EQ(Count(journal, "Station:stay:Player"), overlapSteps - 1) << "no stay in the step of the enter";
    EXPECT_EQ(Count(journal, "Station:exit:Player"), 1);
    EXPECT_EQ(Count(journal, "Player:stay:Station"), overlapSteps - 1);
}

// Every way a contact can end, with the mover standing still inside the station: the exit
// arrives once, at once (or, for destruction, within the frame that destroys), to each side
// whose object is still active, and the pair reports nothing more.
TEST(TriggerContactEnds, ExitArrivesOnceToEverySideStillActive) {
    struct Case {
        const char* name;
        std::function<void(PhysicsFixture&, BoxCollider& station, CharacterMover& player)> end;
        bool viaDestroy; // takes effect at the end of a frame
        bool stationHears;
        bool playerHears;
    };
    const std::vector<Case> cases = {
        {"disable the trigger collider", [](auto&, auto& s, auto&) { s.SetEnabled(false); }, false, true,
         true},
        {"deactivate the station", [](auto&, auto& s, auto&) { s.Owner().SetActive(false); }, false, false,
         true},
        {"deactivate the station's parent",
         [](auto& f, auto& s, auto&) {
             SceneObject& parent = f.world.CreateObject("Hall");
             s.Owner().SetParent(&parent);
             parent.SetActive(false);
         },
         false, false, true},
        {"destroy the station", [](auto& f, auto& s, auto&) { f.world.Destroy(s.Owner()); }, true, false,
         true},
        {"destroy the trigger component", [](auto& f, auto& s, auto&) { f.world.Destroy(s); }, true, true,
         true},
        {"disable the mover", [](auto&, auto&, auto& p) { p.SetEnabled(false); }, false, true, true},
        {"deactivate the player", [](auto&, auto&, auto& p) { p.Owner().SetActive(false); }, false, true,
         false},
        {"destroy the player", [](auto& f, auto&, auto& p) { f.world.Destroy(p.Owner()); }, true, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsFixture f;
        BoxCollider& station = f.Trigger("Station", vec3(0.0f, 1.0f, 0.0f));
        CharacterMover& player = f.Mover("Player", vec3(0.0f));
        f.NextStep();
        ASSERT_EQ(Count(f.journal, "Station:enter:Player"), 1);
        ASSERT_EQ(Count(f.journal, "Player:enter:Station"), 1);
        ASSERT_EQ(f.world.Physics().ContactCount(), 1u);
        f.journal.clear();

        c.end(f, station, player);
        if (c.viaDestroy) {
            // The frame's physics steps still see the contact (stays); the exit comes with the
            // destruction at the frame's end, as the last report.
            f.world.Step(kFrame);
            ASSERT_FALSE(f.journal.empty());
            EXPECT_NE(f.journal.back().find(":exit:"), std::string::npos);
        }
        EXPECT_EQ(Count(f.journal, "Station:exit:Player"), c.stationHears ? 1 : 0);
        EXPECT_EQ(Count(f.journal, "Player:exit:Station"), c.playerHears ? 1 : 0);
        EXPECT_EQ(f.world.Physics().ContactCount(), 0u);
        const std::size_t atEnd = f.journal.size();
        f.Frames(12);
        EXPECT_EQ(f.journal.size(), atEnd) << "an ended contact reports nothing more";
    }
}

// A contact that starts because a collider was enabled, or an object activated or created,
// while overlapping is reported at the next physics step, not at once.
TEST(TriggerContactStarts, EnablingOrActivatingWhileOverlappingEntersAtTheNextStep) {
    struct Case {
        const char* name;
        std::function<void(PhysicsFixture&, BoxCollider& station)> prepare; // before the mover stands there
        std::function<void(PhysicsFixture&, BoxCollider& station)> start;
    };
    const std::vector<Case> cases = {
        {"enable the trigger collider", [](auto&, auto& s) { s.SetEnabled(false); },
         [](auto&, auto& s) { s.SetEnabled(true); }},
        {"activate the station", [](auto&, auto& s) { s.Owner().SetActive(false); },
         [](auto&, auto& s) { s.Owner().SetActive(true); }},
        {"create a station on the mover",
         [](auto&, auto& s) { s.Owner().SetPosition(vec3(50.0f, 1.0f, 0.0f)); },
         [](auto& f, auto&) { f.Trigger("Station", vec3(0.0f, 1.0f, 0.0f)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsFixture f;
        BoxCollider& station = f.Trigger("Station", vec3(0.0f, 1.0f, 0.0f));
        c.prepare(f, station);
        f.Mover("Player", vec3(0.0f));
        f.NextStep();
        ASSERT_TRUE(f.journal.empty());

        c.start(f, station);
        EXPECT_TRUE(f.journal.empty()) << "nothing is reported outside a physics step";
        f.NextStep();
        EXPECT_EQ(Count(f.journal, "Station:enter:Player"), 1);
        EXPECT_EQ(Count(f.journal, "Player:enter:Station"), 1);
        EXPECT_EQ(Count(f.journal, "Station:exit:Player"), 0);
    }
}

TEST_F(TriggerContacts, DisableAndEnableAgainStartsANewContact) {
    BoxCollider& station = Trigger("Station", vec3(0.0f, 1.0f, 0.0f));
    Mover("Player", vec3(0.0f));
    NextStep();
    station.SetEnabled(false);
    station.SetEnabled(true);
    NextStep();
    EXPECT_EQ(Count(journal, "Station:enter:Player"), 2);
    EXPECT_EQ(Count(journal, "Station:exit:Player"), 1);
    EXPECT_TRUE(
        world.Physics().InContact(station, *world.FindObject("Player")->GetComponent<CharacterMover>()));
}

// Reports go to the active, enabled components of the two colliders' own objects that listen;
// nothing to a disabled listener or to a child.
TEST_F(TriggerContacts, ReportsReachOnlyActiveEnabledListenersOfBothObjects) {
    BoxCollider& station = Trigger("Station", vec3(0.0f, 1.0f, 0.0f));
    Log(station.Owner(), "StationSecond");
    TriggerLog& muted = Log(station.Owner(), "StationMuted");
    muted.SetEnabled(false);
    Log(world.CreateObject("StationChild", &station.Owner()), "Child");
    Mover("Player", vec3(0.0f));
    NextStep();
    EXPECT_EQ(Count(journal, "Station:enter:Player"), 1);
    EXPECT_EQ(Count(journal, "StationSecond:enter:Player"), 1);
    EXPECT_EQ(Count(journal, "StationMuted:enter:Player"), 0);
    EXPECT_EQ(Count(journal, "Child:enter:Player"), 0);
    EXPECT_EQ(Count(journal, "Player:enter:Station"), 1);
    // Listeners on one object hear a report in their order on the object; trigger side first.
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[0], "Station:enter:Player");
    EXPECT_EQ(journal[1], "StationSecond:enter:Player");
    EXPECT_EQ(journal[2], "Player:enter:Station");
}

// A step reports the exits before the enters: walking from one station into the next in one
// step leaves the first before entering the second.
TEST_F(TriggerContacts, ExitsComeBeforeEntersWithinAStep) {
    Trigger("B", vec3(10.0f, 1.0f, 0.0f));
    Trigger("A", vec3(0.0f, 1.0f, 0.0f));
    CharacterMover& player = Mover("Player", vec3(0.0f));
    NextStep();
    journal.clear();
    player.Owner().SetPosition(vec3(10.0f, 0.0f, 0.0f));
    NextStep();
    ASSERT_GE(journal.size(), 4u);
    EXPECT_EQ(journal[0], "A:exit:Player");
    EXPECT_EQ(journal[1], "Player:exit:A");
    EXPECT_EQ(journal[2], "B:enter:Player");
    EXPECT_EQ(journal[3], "Player:enter:B");
}

// ---------------------------------------------------------------- who takes part

namespace {
// A moving body of its own kind, as a navigation agent is.
class Walkabout : public MovingBody {};
} // namespace

TEST_F(TriggerContacts, StaticGeometryNeverProducesContacts) {
    Trigger("Station", vec3(0.0f, 1.0f, 0.0f));
    SceneObject& wall = Object("Wall", vec3(0.5f, 1.0f, 0.0f));
    Box(wall, vec3(1.0f), false);
    Log(wall, "Wall");
    SceneObject& ball = Object("Ball", vec3(-0.5f, 1.0f, 0.0f));
    ball.AddComponent<SphereCollider>();
    Log(ball, "Ball");
    Frames(30);
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(world.Physics().ContactCount(), 0u);
}

TEST_F(TriggerContacts, AnyMovingBodyOnTheObjectOrAParentTakesPart) {
    struct Case {
        const char* name;
        std::function<void(PhysicsFixture&, SceneObject& body)> mark;
    };
    const std::vector<Case> cases = {
        {"MovingBody on the object", [](auto&, SceneObject& o) { o.AddComponent<MovingBody>(); }},
        {"a type derived from MovingBody", [](auto&, SceneObject& o) { o.AddComponent<Walkabout>(); }},
        {"MovingBody on a parent",
         [](auto& f, SceneObject& o) {
             SceneObject& car = f.world.CreateObject("Car");
             car.AddComponent<MovingBody>();
             o.SetParent(&car);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsFixture f;
        f.Trigger("Station", vec3(0.0f, 1.0f, 0.0f));
        SceneObject& body = f.Object("Body", vec3(5.0f, 1.0f, 0.0f));
        // The collider first, the mark after it, in the same frame: the mark still counts.
        f.Box(body, vec3(1.0f), false);
        f.Log(body, "Body");
        c.mark(f, body);
        f.NextStep();
        ASSERT_TRUE(f.journal.empty());
        // Moved by plain transform writes, as a tween moves a car.
        body.SetPosition(vec3(0.5f, 1.0f, 0.0f));
        f.NextStep();
        body.SetPosition(vec3(-5.0f, 1.0f, 0.0f));
        f.NextStep();
        EXPECT_EQ(Count(f.journal, "Station:enter:Body"), 1);
        EXPECT_EQ(Count(f.journal, "Station:exit:Body"), 1);
        EXPECT_EQ(Count(f.journal, "Body:enter:Station"), 1);
        EXPECT_EQ(Count(f.journal, "Body:exit:Station"), 1);
    }
}

TEST_F(TriggerContacts, PairsNeedOneTriggerAndOneSolidAndAreMetOnce) {
    // A moving trigger (a car's box trigger) over a moving solid (a mover): one contact, though
    // both sides are moving and each could find the other.
    SceneObject& car = Object("Car", vec3(0.0f, 1.0f, 0.0f));
    car.AddComponent<MovingBody>();
    Box(car, vec3(3.0f), true);
    Log(car, "Car");
    Mover("Player", vec3(0.0f));
    // A moving trigger over static geometry reports too.
    SceneObject& machine = Object("Machine", vec3(1.0f, 1.0f, 0.0f));
    Box(machine, vec3(0.5f), false);
    // Two triggers never touch; nor do two solids.
    SceneObject& zone = Object("Zone", vec3(0.0f, 1.0f, 0.0f));
    zone.AddComponent<MovingBody>();
    Box(zone, vec3(1.0f), true);
    Log(zone, "Zone");
    SceneObject& worker = Object("Worker", vec3(1.8f, 0.0f, 0.0f));
    worker.AddComponent<CharacterMover>();
    Log(worker, "Worker");
    Frames(12);
    EXPECT_EQ(Count(journal, "Car:enter:Player"), 1);
    EXPECT_EQ(Count(journal, "Player:enter:Car"), 1);
    EXPECT_EQ(Count(journal, "Car:enter:Machine"), 1);
    EXPECT_EQ(Count(journal, "Car:enter:Worker"), 1);
    EXPECT_EQ(Count(journal, "Zone:enter:Player"), 1);
    EXPECT_EQ(Count(journal, "Zone:enter:Car"), 0);
    EXPECT_EQ(Count(journal, "Worker:enter:Player"), 0);
    EXPECT_EQ(Count(journal, "Player:enter:Worker"), 0);
    EXPECT_EQ(world.Physics().ContactCount(), 4u);
}

TEST_F(TriggerContacts, CollidersOfOneBodyNeverTouchEachOther) {
    CharacterMover& player = Mover("Player", vec3(0.0f));
    SceneObject& reach = world.CreateObject("Reach", &player.Owner());
    auto& sphere = reach.AddComponent<SphereCollider>();
    sphere.isTrigger = true;
    sphere.radius = 2.0f;
    Log(reach, "Reach");
    SceneObject& worker = Object("Worker", vec3(1.5f, 0.0f, 0.0f));
    worker.AddComponent<CharacterMover>();
    Frames(6);
    EXPECT_EQ(Count(journal, "Reach:enter:Player"), 0);
    EXPECT_EQ(Count(journal, "Reach:enter:Worker"), 1) << "a trigger on a body meets other bodies";
}

// ---------------------------------------------------------------- callbacks that change things

TEST_F(TriggerContacts, ListenerDestroyingItsOwnObjectIsSafe) {
    BoxCollider& station = Trigger("Station", vec3(0.0f, 1.0f, 0.0f));
    TriggerLog& log = *station.Owner().GetComponent<TriggerLog>();
    log.action = [&log](const std::string& kind, Collider&) {
        if (kind == "enter") log.GetWorld().Destroy(log.Owner());
    };
    Ref<SceneObject> stationRef(&station.Owner());
    Mover("Player", vec3(0.0f));
    NextStep();
    Frames(6);
    EXPECT_FALSE(stationRef);
    EXPECT_EQ(Count(journal, "Station:enter:Player"), 1);
    EXPECT_EQ(Count(journal, "Player:enter:Station"), 1);
    EXPECT_EQ(Count(journal, "Player:exit:Station"), 1);
    EXPECT_EQ(Count(journal, "Station:exit:Player"), 0);
    EXPECT_EQ(world.Physics().ContactCount(), 0u);
}

TEST_F(TriggerContacts, ListenerDeactivatingItsObjectCutsTheReportShort) {
    // The trigger side hears the enter first and switches its station off: the mover is never
    // told of a contact that already ended, so it hears neither enter nor exit.
    BoxCollider& station = Trigger("Station", vec3(0.0f, 1.0f, 0.0f));
    TriggerLog& log = *station.Owner().GetComponent<TriggerLog>();
    log.action = [&log](const std::string& kind, Collider&) {
        if (kind == "enter") log.Owner().SetActive(false);
    };
    Mover("Player", vec3(0.0f));
    Frames(6);
    EXPECT_EQ(journal, (std::vector<std::string>{"Station:enter:Player"}));
    EXPECT_EQ(world.Physics().ContactCount(), 0u);
}

TEST_F(TriggerContacts, ListenerDisablingAnotherTriggerBeforeItsEnterSilencesIt) {
    // Both contacts start in one step; the first station's listener turns the second off before
    // its enter is reported, so the second reports nothing at all.
    BoxCollider& first = Trigger("First", vec3(0.0f, 1.0f, 0.0f));
    BoxCollider& second = Trigger("Second", vec3(0.5f, 1.0f, 0.0f));
    first.Owner().GetComponent<TriggerLog>()->action = [&second](const std::string& kind, Collider&) {
        if (kind == "enter") second.SetEnabled(false);
    };
    Mover("Player", vec3(0.0f));
    Frames(6);
    EXPECT_EQ(Count(journal, "First:enter:Player"), 1);
    EXPECT_EQ(Count(journal, "Player:enter:First"), 1);
    for (const auto& entry : journal)
        EXPECT_EQ(entry.find("Second"), std::string::npos) << entry;
}

TEST_F(TriggerContacts, ListenerReenablingOnExitAndMovingOnEnterIsSafe) {
    BoxCollider& station = Trigger("Station", vec3(0.0f, 1.0f, 0.0f));
    CharacterMover& player = Mover("Player", vec3(0.0f));
    int exits = 0;
    station.Owner().GetComponent<TriggerLog>()->action = [&](const std::string& kind, Collider& other) {
        if (kind == "exit" && ++exits == 1) station.SetEnabled(true); // from inside its own disable
        if (kind == "enter" && Count(journal, "Station:enter:Player") == 2)
            other.Owner().SetPosition(vec3(20.0f, 0.0f, 0.0f)); // throw the player out
    };
    NextStep();
    station.SetEnabled(false);
    EXPECT_TRUE(station.IsEnabled());
    EXPECT_EQ(Count(journal, "Station:exit:Player"), 1);
    Frames(6);
    EXPECT_EQ(Count(journal, "Station:enter:Player"), 2) << "re-enabled while overlapping: a new enter";
    EXPECT_EQ(Count(journal, "Station:exit:Player"), 2) << "thrown out: the next step ends it";
    EXPECT_GT(player.Owner().Position().x, 10.0f);
}

TEST_F(TriggerContacts, ListenerCreatingATriggerOnTheMoverIsReportedNextStep) {
    BoxCollider& station = Trigger("Station", vec3(0.0f, 1.0f, 0.0f));
    bool made = false;
    station.Owner().GetComponent<TriggerLog>()->action = [&](const std::string& kind, Collider&) {
        if (kind != "enter" || made) return;
        made = true;
        Trigger("Spawned", vec3(0.0f, 1.0f, 0.0f));
    };
    Mover("Player", vec3(0.0f));
    NextStep();
    EXPECT_TRUE(made);
    EXPECT_EQ(Count(journal, "Spawned:enter:Player"), 0);
    NextStep();
    EXPECT_EQ(Count(journal, "Spawned:enter:Player"), 1);
}

TEST_F(TriggerContacts, ExitsWaitingInAStepSurviveTheirCollidersLeaving) {
    // The mover leaves three stations in one step. The first station's exit listener switches
    // the second off and destroys the third (freeing it at once from a hook is refused): the
    // second still reports its exit once; the third, being destroyed, is told nothing more.
    Trigger("A", vec3(0.0f, 1.0f, 0.0f));
    BoxCollider& b = Trigger("B", vec3(0.5f, 1.0f, 0.0f));
    BoxCollider& c = Trigger("C", vec3(-0.5f, 1.0f, 0.0f));
    CharacterMover& player = Mover("Player", vec3(0.0f));
    Ref<SceneObject> third(&c.Owner());
    world.FindObject("A")->GetComponent<TriggerLog>()->action = [&](const std::string& kind, Collider&) {
        if (kind != "exit") return;
        b.SetEnabled(false);
        if (SceneObject* o = third.Get()) world.Destroy(*o);
    };
    NextStep();
    ASSERT_EQ(world.Physics().ContactCount(), 3u);
    journal.clear();
    player.Owner().SetPosition(vec3(30.0f, 0.0f, 0.0f));
    NextStep();
    EXPECT_FALSE(third);
    EXPECT_EQ(Count(journal, "A:exit:Player"), 1);
    EXPECT_EQ(Count(journal, "B:exit:Player"), 1);
    EXPECT_EQ(Count(journal, "Player:exit:B"), 1);
    EXPECT_EQ(Count(journal, "C:exit:Player"), 0) << "gone before its turn";
    EXPECT_EQ(world.Physics().ContactCount(), 0u);
}

// Static colliders are read when they join; one moved anyway is read again when the world is
// told (NoteMoved), or else by the background sweep of a few static colliders per step.
TEST_F(TriggerContacts, MovedStaticTriggerIsSeenAfterNoteMovedOrTheSweep) {
    for (int i = 0; i < 4 * PhysicsWorld::kStaticSweepPerStep; ++i) {
        SceneObject& filler = Object("Filler", vec3(100.0f + 3.0f * static_cast<float>(i), 1.0f, 50.0f));
        Box(filler, vec3(1.0f), false);
    }
    BoxCollider& told = Trigger("Told", vec3(-20.0f, 1.0f, 0.0f));
    BoxCollider& untold = Trigger("Untold", vec3(-40.0f, 1.0f, 0.0f));
    Mover("Player", vec3(0.0f));
    NextStep();
    told.Owner().SetPosition(vec3(0.0f, 1.0f, 0.0f));
    untold.Owner().SetPosition(vec3(0.0f, 1.0f, 0.0f));
    world.Physics().NoteMoved(told);
    world.Step(kFrame);
    world.Step(kFrame); // at least one step
    EXPECT_EQ(Count(journal, "Told:enter:Player"), 1);
    // The sweep visits every static collider within (statics / per-step) steps.
    const int statics = 4 * PhysicsWorld::kStaticSweepPerStep + 2;
    const int frames = 2 * (statics / PhysicsWorld::kStaticSweepPerStep + 1);
    Frames(frames);
    EXPECT_EQ(Count(journal, "Untold:enter:Player"), 1);
}
