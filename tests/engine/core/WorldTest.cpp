#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/World.h"
#include "support/Recorder.h"

using namespace engine;
using testing_support::Recorder;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

Recorder& AddRecorder(SceneObject& o, std::vector<std::string>& journal, std::string label) {
    auto& r = o.AddComponent<Recorder>();
    r.journal = &journal;
    r.label = std::move(label);
    return r;
}

int Count(const std::vector<std::string>& journal, const std::string& entry) {
    return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
}

}  // namespace

TEST(World, HooksRunInTheFrameOrder) {
    std::vector<std::string> journal;  // outlives the world, whose teardown still reports
    World world;
    SceneObject& o = world.CreateObject("A");
    // Added to a live object: created and activated at once (the journal is attached after
    // construction, so those two calls are recorded by a second recorder below).
    AddRecorder(o, journal, "a");
    world.Step(kFrame);
    // Frame 1 of 1/60 s runs no physics step (5 steps per 6 frames).
    EXPECT_EQ(journal, (std::vector<std::string>{"a:first", "a:frame", "a:after"}));
    journal.clear();
    world.Step(kFrame);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:physics", "a:frame", "a:after"}));
}

TEST(World, PhysicsRunsFiftyStepsPerSecondAtSixtyFrames) {
    std::vector<std::string> journal;  // outlives the world, whose teardown still reports
    World world;
    AddRecorder(world.CreateObject("A"), journal, "a");
    for (int i = 0; i < 60; ++i) world.Step(kFrame);
    EXPECT_EQ(Count(journal, "a:physics"), 50);
    EXPECT_EQ(Count(journal, "a:frame"), 60);
}

TEST(World, InactiveObjectIsNotCreatedUntilActivated) {
    std::vector<std::string> journal;  // outlives the world, whose teardown still reports
    World world;
    SceneObject& parent = world.CreateObject("P");
    parent.SetActive(false);
    SceneObject& child = world.CreateObject("C", &parent);
    Recorder& r = child.AddComponent<Recorder>();
    r.journal = &journal;
    r.label = "c";
    world.Step(kFrame);
    EXPECT_TRUE(journal.empty());
    parent.SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"c:create", "c:activate"}));
    parent.SetActive(false);
    parent.SetActive(true);
    EXPECT_EQ(Count(journal, "c:create"), 1);
    EXPECT_EQ(Count(journal, "c:activate"), 2);
    EXPECT_EQ(Count(journal, "c:deactivate"), 1);
}

TEST(World, DisabledComponentSkipsFramesAndGetsActivateDeactivate) {
    std::vector<std::string> journal;  // outlives the world, whose teardown still reports
    World world;
    Recorder& r = AddRecorder(world.CreateObject("A"), journal, "a");
    world.Step(kFrame);
    journal.clear();
    r.SetEnabled(false);
    world.Step(kFrame);
    r.SetEnabled(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:deactivate", "a:activate"}));
}

// Objects created during a frame's hooks join the next pass: their first frame comes in the
// next frame, never half-way through the pass that created them.
TEST(World, ObjectCreatedInAFrameHookStartsNextFrame) {
    struct Spawner : Component {
        std::vector<std::string>* journal = nullptr;
        bool done = false;
        void OnFrame() override {
            if (done) return;
            done = true;
            auto& r = Owner().GetWorld().CreateObject("B").AddComponent<Recorder>();
            r.journal = journal;
            r.label = "b";
        }
    };
    std::vector<std::string> journal;  // outlives the world, whose teardown still reports
    World world;
    world.CreateObject("A").AddComponent<Spawner>().journal = &journal;
    world.Step(kFrame);
    EXPECT_TRUE(journal.empty());
    world.Step(kFrame);
    // Physics steps come before first frames, and a component's steps begin after its first frame.
    EXPECT_EQ(journal.front(), "b:first");
    EXPECT_EQ(Count(journal, "b:first"), 1);
    EXPECT_EQ(Count(journal, "b:frame"), 1);
}

// From the call of Destroy on, the subtree's per-frame hooks no longer run; its OnDeactivate and
// OnDestroy run in step 10 of that frame, where it is freed.
TEST(World, DestroyRunsDeactivateThenDestroyAtTheEndOfTheFrame) {
    std::vector<std::string> journal;  // outlives the world, whose teardown still reports
    World world;
    SceneObject& parent = world.CreateObject("P");
    SceneObject& child = world.CreateObject("C", &parent);
    AddRecorder(parent, journal, "p");
    AddRecorder(child, journal, "c");
    Ref<SceneObject> childRef(&child);
    world.Step(kFrame);
    journal.clear();
    world.Destroy(parent);
    EXPECT_TRUE(childRef) << "freed only in step 10";
    EXPECT_TRUE(child.IsBeingDestroyed());
    world.Step(kFrame);
    EXPECT_EQ(journal, (std::vector<std::string>{"p:deactivate", "c:deactivate", "p:destroy", "c:destroy"}));
    EXPECT_FALSE(childRef) << "children go with their parent";
    EXPECT_EQ(world.Roots().size(), 0u);
}

TEST(World, DelayedDestroyLeavesInTheFrameTheDelayHasPassed) {
    World world;
    Ref<SceneObject> ref(&world.CreateObject("A"));
    world.Destroy(*ref, 0.5f);
    int frames = 0;
    while (ref && frames < 100) {
        world.Step(kFrame);
        ++frames;
    }
    EXPECT_EQ(frames, 30);
}

TEST(World, ReparentingKeepsWorldPositionUnlessAsked) {
    World world;
    SceneObject& a = world.CreateObject("A");
    a.SetPosition({10, 0, 0});
    a.SetEulerAngles({0, 90, 0});
    SceneObject& b = world.CreateObject("B");
    b.SetPosition({10, 0, 5});
    b.SetParent(&a);
    EXPECT_NEAR(glm::distance(b.Position(), vec3(10, 0, 5)), 0.0f, 1e-4f);
    // Yaw 90° turns +Z to +X, so the world offset (0,0,5) is local -X... i.e. (-5, 0, 0).
    EXPECT_NEAR(glm::distance(b.LocalPosition(), vec3(-5, 0, 0)), 0.0f, 1e-4f);
    SceneObject& c = world.CreateObject("C");
    c.SetLocalPosition({1, 0, 0});
    c.SetParent(&a, false);
    EXPECT_NEAR(glm::distance(c.LocalPosition(), vec3(1, 0, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(c.Position(), vec3(10, 0, -1)), 0.0f, 1e-4f);
}

// A pass that keeps copies of world transforms takes its mark each step and must see every move
// of an object or its parents, however the moves and the reads of others interleave.
TEST(World, MoveMarksSeeEveryMoveOfAnObjectOrItsParents) {
    using Mark = SceneObject::MoveMark;
    World world;
    SceneObject& parent = world.CreateObject("Parent");
    SceneObject& child = world.CreateObject("Child", &parent);
    SceneObject& other = world.CreateObject("Other");
    auto take = [&](Mark m) { return child.TakeMoved(m) != nullptr; };

    // New objects are marked; a mark taken stays clear until something moves.
    EXPECT_TRUE(take(Mark::Physics));
    EXPECT_FALSE(take(Mark::Physics));
    EXPECT_TRUE(take(Mark::Layout)) << "each pass owns its own mark";
    EXPECT_NE(other.TakeMoved(Mark::Physics), nullptr);

    // Two moves of the parent with no read between them: the second stops at the marked parent,
    // and the child's mark, set by the first, still holds.
    parent.SetLocalPosition({1, 0, 0});
    parent.SetLocalPosition({2, 0, 0});
    const mat4* m = child.TakeMoved(Mark::Physics);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ((*m)[3].x, 2.0f) << "the matrix handed back is the current one";
    EXPECT_FALSE(take(Mark::Physics));

    // A read by someone else between moves clears the transform's marks but not the pass's.
    parent.SetLocalPosition({3, 0, 0});
    EXPECT_FLOAT_EQ(child.Position().x, 3.0f);
    parent.SetLocalPosition({4, 0, 0});
    EXPECT_TRUE(take(Mark::Physics));
    EXPECT_TRUE(take(Mark::Layout));

    // Re-parenting moves the world transform; a move of an unrelated object marks nothing here.
    child.SetParent(&other, false);
    EXPECT_TRUE(take(Mark::Physics));
    parent.SetLocalPosition({5, 0, 0});
    EXPECT_FALSE(take(Mark::Physics));
    other.SetLocalRotation(glm::angleAxis(1.0f, vec3(0, 1, 0)));
    EXPECT_TRUE(take(Mark::Physics));
}

TEST(World, ChildByIndexPastTheEndIsNull) {
    World world;
    SceneObject& a = world.CreateObject("A");
    world.CreateObject("B", &a);
    EXPECT_NE(a.GetChild(0), nullptr);
    EXPECT_EQ(a.GetChild(1), nullptr);
    EXPECT_EQ(a.GetChild(-1), nullptr);
}

namespace {
struct Linker : Component {
    Ref<SceneObject> inner;
    Ref<SceneObject> outer;
    Ref<Linker> self;
    int value = 0;
    static void Describe(Fields<Linker>& f) {
        f.Field("inner", &Linker::inner).Field("outer", &Linker::outer).Field("self", &Linker::self);
        f.Field("value", &Linker::value);
    }
};
}  // namespace

TEST(World, InstantiateRemapsInnerHandlesAndKeepsOuterOnes) {
    World world;
    SceneObject& outside = world.CreateObject("Outside");
    SceneObject& tmpl = world.CreateTemplate("Box");
    SceneObject& drop = world.CreateObject("Drop", &tmpl);
    auto& link = tmpl.AddComponent<Linker>();
    link.inner = &drop;
    link.outer = &outside;
    link.self = &link;
    link.value = 7;
    EXPECT_FALSE(tmpl.ActiveInHierarchy()) << "templates are data, never alive";

    SceneObject& copy = world.Instantiate(tmpl, vec3(1, 2, 3), kIdentityRotation);
    auto* copied = copy.GetComponent<Linker>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->inner.Get(), copy.Find("Drop"));
    EXPECT_EQ(copied->outer.Get(), &outside);
    EXPECT_EQ(copied->self.Get(), copied);
    EXPECT_EQ(copied->value, 7);
    EXPECT_TRUE(copy.ActiveInHierarchy());
    EXPECT_EQ(copy.Position(), vec3(1, 2, 3));
    EXPECT_EQ(link.inner.Get(), &drop) << "the template keeps its own handles";
}

TEST(World, TeardownDestroysEveryComponent) {
    std::vector<std::string> journal;
    {
        World world;
        AddRecorder(world.CreateObject("A"), journal, "a");
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"a:deactivate", "a:destroy"}));
}

TEST(Random, RangesHonourTheirBounds) {
    Random r(42);
    bool sawMin = false;
    for (int i = 0; i < 10000; ++i) {
        const int v = r.Range(3, 6);
        ASSERT_GE(v, 3);
        ASSERT_LT(v, 6) << "the integer range excludes its upper bound";
        sawMin = sawMin || v == 3;
        const float f = r.Range(0.5f, 1.5f);
        ASSERT_GE(f, 0.5f);
        ASSERT_LE(f, 1.5f);
    }
    EXPECT_TRUE(sawMin);
    EXPECT_EQ(r.Range(5, 5), 5);
    Random a(7), b(7);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a.NextU32(), b.NextU32()) << "a seed replays the same numbers";
}

// Create hooks see the whole tree being brought to life as active: a parent finds its
// children's components, and a scene's first root finds a later one.
TEST(World, CreateHooksSeeTheWholeNewTreeActive) {
    struct Child : Component {};
    struct Finder : Component {
        bool foundChild = false;
        bool foundLaterRoot = false;
        void OnCreate() override {
            foundChild = Owner().GetComponentInChildren<Child>() != nullptr;
            foundLaterRoot = GetWorld().FindObject("Later") && GetWorld().FindObject("Later")->ActiveInHierarchy();
        }
    };
    World world;
    world.scenes.SetList({{"s", [](World& w, std::vector<std::string>&) {
                               SceneObject& a = w.NewObjectUnderConstruction("First", nullptr);
                               a.AddComponent<Finder>();
                               w.NewObjectUnderConstruction("Kid", &a).AddComponent<Child>();
                               w.NewObjectUnderConstruction("Later", nullptr);
                               return true;
                           }}});
    world.scenes.LoadScene(0);
    auto* finder = world.FindObject("First")->GetComponent<Finder>();
    EXPECT_TRUE(finder->foundChild);
    EXPECT_TRUE(finder->foundLaterRoot);
}

TEST(World, CopyPlacedInsideItsOwnOriginalIsMadeOnce) {
    World world;
    SceneObject& o = world.CreateObject("O");
    world.CreateObject("Child", &o);
    SceneObject& copy = world.Instantiate(o, &o);
    EXPECT_EQ(o.ChildCount(), 2);
    EXPECT_EQ(copy.ChildCount(), 1) << "the copy holds what the original held before it was made";
}

// Hooks of a dying object that add components to it or objects under it: those go too.
TEST(World, DestructionTakesWhatItsOwnHooksAdd) {
    struct Adder : Component {
        void OnDestroy() override {
            for (int i = 0; i < 8; ++i) Owner().AddComponent<Component>();
        }
    };
    struct Spawner : Component {
        void OnDestroy() override { GetWorld().CreateObject("Debris", Owner().Parent()); }
    };
    World world;
    SceneObject& a = world.CreateObject("A");
    a.AddComponent<Adder>();
    SceneObject& p = world.CreateObject("P");
    world.CreateObject("C", &p).AddComponent<Spawner>();
    world.Destroy(a);
    world.Destroy(p);
    world.Step(kFrame);
    EXPECT_EQ(world.Roots().size(), 0u);
    EXPECT_EQ(world.ObjectCount(), 0u);
}
