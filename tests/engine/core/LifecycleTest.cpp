// Creation order between parents and children, hook detection, and the cached world transform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct ChildWorker : Component {
    std::vector<std::string>* journal = nullptr;
    int steps = 0;
    RoutineHandle handle;
    Routine Work() {
        journal->push_back("work:" + std::to_string(++steps));
        co_await NextFrame{};
        journal->push_back("work:" + std::to_string(++steps));
    }
    void Begin() { handle = StartRoutine(Work()); }
    void OnCreate() override { journal->push_back("child:create"); }
    void OnActivate() override { journal->push_back("child:activate"); }
};

struct ParentBoss : Component {
    std::vector<std::string>* journal = nullptr;
    bool stopAgain = false;
    void OnCreate() override {
        journal->push_back("parent:create");
        auto* w = Owner().GetChild(0)->GetComponent<ChildWorker>();
        w->Begin();
        EXPECT_TRUE(w->handle) << "the routine waits for the child, its handle is valid at once";
        if (stopAgain) w->StopRoutine(w->handle);
    }
};

}  // namespace

// A parent's OnCreate runs before its children's (they are already active in the hierarchy). A
// routine it starts on a child not created yet starts right after the child's OnCreate and
// OnActivate, with the handle it was given; it is never dropped.
TEST(Lifecycle, RoutineStartedOnAChildFromItsParentsOnCreateWaitsForTheChild) {
    for (bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped before it started" : "runs");
        std::vector<std::string> journal;
        World world;
        SceneObject& p = world.NewObjectUnderConstruction("P", nullptr);
        SceneObject& c = world.NewObjectUnderConstruction("C", &p);
        auto& boss = p.AddComponent<ParentBoss>();
        boss.journal = &journal;
        boss.stopAgain = stop;
        auto& w = c.AddComponent<ChildWorker>();
        w.journal = &journal;
        world.FinishConstruction(p);
        if (stop) {
            EXPECT_EQ(journal, (std::vector<std::string>{"parent:create", "child:create", "child:activate"}));
            continue;
        }
        EXPECT_EQ(journal, (std::vector<std::string>{"parent:create", "child:create", "child:activate", "work:1"}));
        world.Step(kFrame);
        EXPECT_EQ(w.steps, 2);
        // The handle names the routine that ran.
        EXPECT_EQ(world.scheduler.RoutineCount(), 0u);
    }
}

// The child is deactivated by the parent before its turn: the waiting routine ends with it.
TEST(Lifecycle, WaitingRoutineEndsWhenTheChildIsDeactivatedFirst) {
    struct Switcher : Component {
        void OnCreate() override {
            auto* w = Owner().GetChild(0)->GetComponent<ChildWorker>();
            w->Begin();
            w->Owner().SetActive(false);
        }
    };
    std::vector<std::string> journal;
    World world;
    SceneObject& p = world.NewObjectUnderConstruction("P", nullptr);
    SceneObject& c = world.NewObjectUnderConstruction("C", &p);
    p.AddComponent<Switcher>();
    c.AddComponent<ChildWorker>().journal = &journal;
    world.FinishConstruction(p);
    c.SetActive(true);
    world.Step(kFrame);
    EXPECT_EQ(journal, (std::vector<std::string>{"child:create", "child:activate"}));
}

namespace {

struct NoHooks final : Component {
    int value = 0;
};
struct ProtectedFrame final : Component {
    int frames = 0;

protected:
    void OnFrame() override { ++frames; }
};
struct PublicTrigger final : Component {
    void OnTriggerStay(Collider&) override {}
};
struct Base : Component {
protected:
    void OnAfterFrame() override {}
};
struct Derived final : Base {};

}  // namespace

// Hooks are found for final types as for any other: only those overridden are listed.
TEST(Lifecycle, HooksOfFinalTypesAreDetected) {
    EXPECT_EQ(TypeOf<NoHooks>().hooks, 0u);
    EXPECT_EQ(TypeOf<ProtectedFrame>().hooks, static_cast<std::uint32_t>(kHookFrame));
    EXPECT_EQ(TypeOf<PublicTrigger>().hooks, static_cast<std::uint32_t>(kHookTrigger));
    EXPECT_EQ(TypeOf<Derived>().hooks, static_cast<std::uint32_t>(kHookAfterFrame));
    World world;
    ProtectedFrame& f = world.CreateObject("F").AddComponent<ProtectedFrame>();
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_EQ(f.frames, 2);
}

// The world transform is cached; every way of moving an object, or one of its parents, or of
// re-parenting it, makes the next read fresh, and matches the transform composed by hand.
TEST(Lifecycle, CachedWorldTransformFollowsEveryMove) {
    World world;
    SceneObject& a = world.CreateObject("A");
    SceneObject& b = world.CreateObject("B", &a);
    SceneObject& c = world.CreateObject("C", &b);
    SceneObject& other = world.CreateObject("Other");
    auto composed = [](const SceneObject& o) {
        mat4 m(1.0f);
        std::vector<const SceneObject*> chain;
        for (const SceneObject* p = &o; p; p = p->Parent()) chain.insert(chain.begin(), p);
        for (const SceneObject* p : chain) m = m * TRS(p->LocalPosition(), p->LocalRotation(), p->LocalScale());
        return m;
    };
    auto expectFresh = [&](const char* step) {
        SCOPED_TRACE(step);
        const vec3 expected = vec3(composed(c)[3]);
        EXPECT_NEAR(glm::distance(c.Position(), expected), 0.0f, 1e-4f);
        const vec3 local = c.InverseTransformPoint(c.Position());
        EXPECT_NEAR(glm::length(local), 0.0f, 1e-4f);
    };
    c.SetLocalPosition(vec3(1, 0, 0));
    expectFresh("first read");
    a.SetLocalPosition(vec3(0, 5, 0));
    expectFresh("root moved");
    b.SetLocalEulerAngles(vec3(0, 90, 0));
    expectFresh("middle turned");
    a.SetLocalScale(vec3(2.0f));
    expectFresh("root scaled");
    b.Rotate(vec3(0, 0, 30));
    expectFresh("middle rotated");
    c.SetPosition(vec3(3, 4, 5));
    EXPECT_NEAR(glm::distance(c.Position(), vec3(3, 4, 5)), 0.0f, 1e-4f);
    expectFresh("set in world space");
    other.SetLocalPosition(vec3(-7, 0, 0));
    b.SetParent(&other);
    EXPECT_NEAR(glm::distance(c.Position(), vec3(3, 4, 5)), 0.0f, 1e-4f) << "re-parenting keeps the world place";
    expectFresh("re-parented");
    other.SetLocalRotation(EulerToQuat(vec3(10, 20, 30)));
    expectFresh("new parent turned");
    EXPECT_NEAR(glm::dot(c.Rotation(), other.Rotation() * b.LocalRotation() * c.LocalRotation()), 1.0f, 1e-4f);
}
