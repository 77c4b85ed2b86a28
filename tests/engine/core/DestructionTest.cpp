// What an object being destroyed may still do, and what it refuses; what a hook may ask of the
// world while the world walks its lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/LoaderAccess.h"
#include "engine/core/World.h"
#include "engine/tween/TweenManager.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct LogCapture {
    std::vector<std::string> lines;
    explicit LogCapture(World& world) {
        world.log.sink = [this](const std::string& line) { lines.push_back(line); };
    }
    bool Has(const std::string& part) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

// The "let the trail finish" pattern: a child leaves its dying parent in its own OnDestroy.
struct DetachOnDestroy : Component {
    void OnDestroy() override { Owner().SetParent(nullptr); }
};
// Its dying parent was switched off by the destruction; it tries to switch it back on.
struct ReactivateOnDeactivate : Component {
    void OnDeactivate() override { Owner().Parent()->SetActive(true); }
};

}  // namespace

// A dying object refuses changes of hierarchy and activity from its own hooks, says so, and
// leaves with its subtree: no root keeps pointing at it.
TEST(Destruction, DyingObjectRefusesHierarchyAndActivityChangesFromItsHooks) {
    struct Case {
        const char* refusal;
        bool detach;
    };
    for (Case c : {Case{"SetParent of P/Trail refused: it is being destroyed", true},
                   Case{"SetActive(true) of P refused: it is being destroyed", false}}) {
        SCOPED_TRACE(c.refusal);
        World world;
        LogCapture log(world);
        SceneObject& p = world.CreateObject("P");
        SceneObject& child = world.CreateObject("Trail", &p);
        if (c.detach) child.AddComponent<DetachOnDestroy>();
        else child.AddComponent<ReactivateOnDeactivate>();
        Ref<SceneObject> childRef(&child);
        world.Destroy(p);
        world.Step(kFrame);
        EXPECT_FALSE(childRef) << "the child went with its parent";
        EXPECT_TRUE(world.Roots().empty());
        EXPECT_TRUE(log.Has(c.refusal)) << (log.lines.empty() ? "(no log line)" : log.lines.front());
        for (SceneObject* r : world.Roots()) EXPECT_FALSE(r->name.empty());
        world.Step(kFrame);
    }
}

// From the call of Destroy until step 10, nothing may move the object or put a live one under it.
TEST(Destruction, ObjectRefusesReparentingFromTheCallOfDestroyAndRefusesNewChildren) {
    World world;
    LogCapture log(world);
    SceneObject& a = world.CreateObject("A");
    SceneObject& b = world.CreateObject("B");
    SceneObject& keeper = world.CreateObject("Keeper");
    world.Destroy(a);
    a.SetParent(&keeper);
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_TRUE(log.Has("SetParent of A refused: it is being destroyed"));
    b.SetParent(&a);
    EXPECT_EQ(b.Parent(), nullptr);
    EXPECT_TRUE(log.Has("SetParent of B refused: the new parent A is being destroyed"));
    world.Step(kFrame);
    EXPECT_NE(world.FindObject("B"), nullptr);
    EXPECT_EQ(world.FindObject("A"), nullptr);
}

namespace {

struct Busy : Component {
    std::vector<std::string>* journal = nullptr;
    bool destroySelfInFrame = false;
    void Note(const std::string& s) {
        if (journal) journal->push_back(Owner().name + ":" + s);
    }
    Routine Loop() {
        for (;;) {
            co_await NextFrame{};
            Note("routine");
        }
    }
    void OnFrame() override {
        Note("frame");
        if (destroySelfInFrame) GetWorld().Destroy(Owner());
    }
    void OnAfterFrame() override { Note("after"); }
    void OnDestroy() override { Note("destroy"); }
};

}  // namespace

// From the call of Destroy on, the object's routines, repeating calls and tweens (and their
// completion calls) never run again, whether Destroy is called before the frame or by the
// object's own hook in step 4; it is freed in step 10.
TEST(Destruction, NothingOfAnObjectRunsAfterTheCallOfDestroy) {
    for (bool fromOwnHook : {false, true}) {
        SCOPED_TRACE(fromOwnHook ? "destroyed by its own OnFrame" : "destroyed before the frame");
        std::vector<std::string> journal;
        World world;
        SceneObject& o = world.CreateObject("Car");
        Busy& b = o.AddComponent<Busy>();
        b.journal = &journal;
        b.StartRoutine(b.Loop());
        b.Invoke([&] { journal.push_back("Car:invoke"); }, 1.5f * kFrame);
        b.InvokeRepeating([&] { journal.push_back("Car:repeat"); }, 1.5f * kFrame, kFrame);
        world.Tweens().LocalPosition(o, vec3(1, 0, 0), 2 * kFrame).OnComplete([&] { journal.push_back("Car:tween"); });
        world.Step(kFrame);
        journal.clear();
        Ref<SceneObject> ref(&o);
        if (fromOwnHook) b.destroySelfInFrame = true;
        else world.Destroy(o);
        world.Step(kFrame);  // the invoke, the repeat and the tween fall due in this frame
        const std::vector<std::string> expected =
            fromOwnHook ? std::vector<std::string>{"Car:frame", "Car:destroy"} : std::vector<std::string>{"Car:destroy"};
        EXPECT_EQ(journal, expected);
        EXPECT_FALSE(ref);
        EXPECT_EQ(world.scheduler.RoutineCount(), 0u);
        EXPECT_EQ(world.scheduler.InvokeCount(), 0u);
    }
}

// A destroyed component's work stops too, while its object and siblings go on.
TEST(Destruction, DestroyingOneComponentStopsOnlyItsWork) {
    std::vector<std::string> journal;
    World world;
    SceneObject& o = world.CreateObject("Car");
    Busy& gone = o.AddComponent<Busy>();
    gone.StartRoutine(gone.Loop());
    Busy& kept = o.AddComponent<Busy>();
    world.Step(kFrame);
    gone.journal = &journal;
    kept.journal = &journal;
    world.Destroy(gone);
    EXPECT_TRUE(gone.IsBeingDestroyed());
    EXPECT_FALSE(gone.IsActiveAndEnabled());
    world.Step(kFrame);
    EXPECT_EQ(journal, (std::vector<std::string>{"Car:frame", "Car:after", "Car:destroy"}));
    EXPECT_EQ(o.GetComponent<Busy>(), &kept);
}

// A component being destroyed refuses new work, with a warning naming it.
TEST(Destruction, DyingComponentRefusesNewWorkWithAWarning) {
    World world;
    LogCapture log(world);
    SceneObject& o = world.CreateObject("Car");
    Busy& b = o.AddComponent<Busy>();
    world.Destroy(o);
    EXPECT_FALSE(b.StartRoutine(b.Loop()));
    b.Invoke([] {}, 0.0f);
    b.SetEnabled(false);
    EXPECT_TRUE(b.IsEnabled());
    world.CreateObject("Late", &o).AddComponent<Busy>();
    EXPECT_TRUE(log.Has("StartRoutine on "));
    EXPECT_TRUE(log.Has("Invoke on "));
    EXPECT_TRUE(log.Has("SetEnabled(false) of "));
    EXPECT_TRUE(log.Has("on Car/Late: the object is being destroyed, so the component is never created"));
    EXPECT_EQ(world.scheduler.InvokeCount(), 0u);
    world.Step(kFrame);
    EXPECT_EQ(world.ObjectCount(), 0u);
}

namespace {

struct Freer : Component {
    Ref<SceneObject> victim;
    bool loadScene = false;
    void OnFrame() override {
        if (loadScene) {
            LoaderAccess::DestroySceneObjectsNow(GetWorld());
        } else if (SceneObject* v = victim.Get()) {
            LoaderAccess::DiscardNow(GetWorld(), *v);
        }
    }
};

}  // namespace

// The world is locked while it walks its lists: a hook that would free objects at once is
// refused with the fix in the message, and nothing is freed under the walk.
TEST(Destruction, FreeingAtOnceFromAHookIsRefused) {
    for (bool loadScene : {false, true}) {
        SCOPED_TRACE(loadScene ? "DestroySceneObjectsNow" : "DiscardNow");
        World world;
        LogCapture log(world);
        Freer& f = world.CreateObject("F").AddComponent<Freer>();
        f.loadScene = loadScene;
        f.victim = &world.CreateObject("Victim");
        world.Step(kFrame);
        EXPECT_TRUE(f.victim);
        EXPECT_TRUE(loadScene ? log.Has("DestroySceneObjectsNow refused") && log.Has("scenes.LoadScene")
                              : log.Has("DiscardNow of Victim refused") && log.Has("call Destroy"));
    }
}

// Outside a frame, a hook or a routine's first step that loads a scene gets it at the next frame
// (its own component would be freed under it otherwise).
TEST(Destruction, SceneLoadFromAHookOutsideAFrameWaitsForTheNextFrame) {
    struct LoadsOnCreate : Component {
        void OnCreate() override { GetWorld().scenes.LoadScene(0); }
    };
    World world;
    LogCapture log(world);
    world.scenes.SetList({{"empty", [](World&, std::vector<std::string>&) { return true; }}});
    world.CreateObject("Boot").AddComponent<LoadsOnCreate>();
    EXPECT_NE(world.FindObject("Boot"), nullptr);
    EXPECT_TRUE(log.Has("deferred to the next frame"));
    world.Step(kFrame);
    EXPECT_EQ(world.FindObject("Boot"), nullptr);
}

// A hook calling Step would run a frame inside a frame.
TEST(Destruction, StepFromAHookIsRefused) {
    struct Stepper : Component {
        int frames = 0;
        void OnFrame() override {
            ++frames;
            GetWorld().Step(kFrame);
        }
    };
    World world;
    LogCapture log(world);
    Stepper& s = world.CreateObject("S").AddComponent<Stepper>();
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_EQ(s.frames, 2);
    EXPECT_TRUE(log.Has("World::Step refused"));
}

// Delayed destroys wait in a heap: each leaves in its own frame, in due order, whatever the
// order of the calls.
TEST(Destruction, DelayedDestroysLeaveInDueOrder) {
    World world;
    std::vector<std::string> order;
    struct Tell : Component {
        std::vector<std::string>* order = nullptr;
        void OnDestroy() override { order->push_back(Owner().name); }
    };
    const std::pair<const char*, float> delays[] = {{"C", 3 * kFrame}, {"A", kFrame}, {"B", 2 * kFrame}, {"A2", kFrame}};
    for (auto [name, delay] : delays) {
        SceneObject& o = world.CreateObject(name);
        o.AddComponent<Tell>().order = &order;
        world.Destroy(o, delay);
    }
    world.Step(kFrame);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "A2"}));
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "A2", "B", "C"}));
}

// A dying object inside a trigger is told nothing more from the call of Destroy on (its own
// listener stays silent while the physics steps of that frame run); the station still learns
// that it left, once, when it is freed.
TEST(Destruction, DyingObjectGetsNoTriggerReports) {
    physics_test::PhysicsFixture f;
    f.Trigger("Station", vec3(0, 1, 0));
    CharacterMover& m = f.Mover("Player", vec3(0, 0, 0));
    f.NextStep();
    ASSERT_EQ(physics_test::Count(f.journal, "Player:enter:Station"), 1);
    f.journal.clear();
    f.world.Destroy(m.Owner());
    f.Frames(6);  // at least one physics step in the first of them
    EXPECT_EQ(physics_test::Count(f.journal, "Player:stay:Station"), 0);
    EXPECT_EQ(physics_test::Count(f.journal, "Player:exit:Station"), 0);
    EXPECT_EQ(physics_test::Count(f.journal, "Station:exit:Player"), 1);
}

namespace {

// On its destruction, leaves a successor root behind (once) and destroys a neighbour.
struct Successor : Component {
    int* destroyed = nullptr;
    bool spawn = true;
    Ref<SceneObject> neighbour;
    void OnDestroy() override {
        ++*destroyed;
        if (SceneObject* n = neighbour.Get()) GetWorld().Destroy(*n);
        if (!spawn || !GetWorld().IsTearingDown()) return;
        auto& next = GetWorld().CreateObject("Successor").AddComponent<Successor>();
        next.destroyed = destroyed;
        next.spawn = false;
    }
};

}  // namespace

// Teardown takes what its own hooks add (new roots) and what they destroy, and every created
// component sees its OnDestroy once.
TEST(Destruction, TeardownTakesRootsItsHooksCreate) {
    int destroyed = 0;
    {
        World world;
        SceneObject& a = world.CreateObject("A");
        SceneObject& b = world.CreateObject("B");
        auto& sa = a.AddComponent<Successor>();
        sa.destroyed = &destroyed;
        sa.neighbour = &b;
        auto& sb = b.AddComponent<Successor>();
        sb.destroyed = &destroyed;
        sb.neighbour = &a;
        world.Step(kFrame);
    }
    EXPECT_EQ(destroyed, 4) << "A and B, and the successor each of them left";
}

// A scene unload keeps the order of the roots that stay, and those a hook of the old scene
// creates while it goes survive into the new one.
TEST(Destruction, UnloadKeepsSurvivorsInOrder) {
    World world;
    world.log.enabled = false;
    world.scenes.SetList({{"full",
                           [](World& w, std::vector<std::string>&) {
                               for (int i = 0; i < 5; ++i) w.NewObjectUnderConstruction("Old" + std::to_string(i), nullptr);
                               return true;
                           }},
                          {"empty", [](World&, std::vector<std::string>&) { return true; }}});
    SceneObject& first = world.CreateObject("Keep1");
    world.MarkSurvivesLoads(first);
    world.scenes.LoadScene(0);
    SceneObject& second = world.CreateObject("Keep2");
    world.MarkSurvivesLoads(second);
    world.scenes.LoadScene(1);
    ASSERT_EQ(world.Roots().size(), 2u);
    EXPECT_EQ(world.Roots()[0]->name, "Keep1");
    EXPECT_EQ(world.Roots()[1]->name, "Keep2");
    EXPECT_EQ(world.ObjectCount(), 2u);
}
