#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Writes the frame number at each step of its routines.
struct Runner : Component {
    std::vector<std::string> log;

    void Note(const std::string& s) { log.push_back(s + "@" + std::to_string(GetWorld().time.frameCount)); }

    Routine WaitOnce(float seconds) {
        Note("start");
        co_await Wait(seconds);
        Note("resumed");
    }
    Routine EveryFrame(int steps) {
        for (int i = 0; i < steps; ++i) {
            Note("step");
            co_await NextFrame{};
        }
    }
    Routine Inner() {
        Note("inner");
        co_await NextFrame{};
        Note("inner-done");
    }
    Routine Outer() {
        Note("outer");
        co_await Inner();
        Note("outer-done");
    }
    Routine DeactivatesItself() {
        Note("before");
        Owner().SetActive(false);
        co_await NextFrame{};
        Note("never");
    }
};

struct RoutineTest : ::testing::Test {
    World world;
    Runner& runner = world.CreateObject("R").AddComponent<Runner>();

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(kFrame);
    }
};

}  // namespace

TEST_F(RoutineTest, RunsSynchronouslyUpToItsFirstWait) {
    runner.StartRoutine(runner.WaitOnce(1.0f));
    EXPECT_EQ(runner.log, (std::vector<std::string>{"start@0"}));
}

// A wait begun in frame F counts the frame times of F+1, F+2, ...: sixty frames of 1/60 s make
// one second (within the scheduler's microsecond margin for the float sum), so it resumes in
// step 5 of frame F+60.
TEST_F(RoutineTest, WaitOfOneSecondResumesSixtyFramesLater) {
    Frames(3);
    runner.StartRoutine(runner.WaitOnce(1.0f));
    Frames(59);
    EXPECT_EQ(runner.log.size(), 1u);
    Frames(1);
    EXPECT_EQ(runner.log, (std::vector<std::string>{"start@3", "resumed@63"}));
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrameAndNestedRoutinesRunInside) {
    runner.StartRoutine(runner.EveryFrame(3));
    runner.StartRoutine(runner.Outer());
    Frames(3);
    EXPECT_EQ(runner.log, (std::vector<std::string>{"step@0", "outer@0", "inner@0", "step@1", "inner-done@1",
                                                    "outer-done@1", "step@2"}));
    EXPECT_EQ(world.scheduler.RoutineCount(), 0u);
}

TEST_F(RoutineTest, EndsWithItsObjectOnDeactivateAndOnDestroy) {
    runner.StartRoutine(runner.EveryFrame(100));
    Frames(2);
    runner.Owner().SetActive(false);
    runner.Owner().SetActive(true);
    Frames(2);
    EXPECT_EQ(runner.log.size(), 3u) << "a deactivated object's routines never resume";

    runner.StartRoutine(runner.EveryFrame(100));
    EXPECT_EQ(world.scheduler.RoutineCount(), 1u);
    world.Destroy(runner.Owner());
    Frames(1);
    EXPECT_EQ(world.scheduler.RoutineCount(), 0u);
}

TEST_F(RoutineTest, RoutineThatDeactivatesItsOwnObjectEndsSafely) {
    runner.StartRoutine(runner.DeactivatesItself());
    Frames(2);
    EXPECT_EQ(runner.log, (std::vector<std::string>{"before@0"}));
    EXPECT_EQ(world.scheduler.RoutineCount(), 0u);
}

TEST_F(RoutineTest, StopRoutineEndsOnlyThatRoutineAndStaleHandlesAreHarmless) {
    RoutineHandle a = runner.StartRoutine(runner.EveryFrame(100));
    RoutineHandle b = runner.StartRoutine(runner.EveryFrame(100));
    RoutineHandle staleCopy = a;
    runner.StopRoutine(a);
    EXPECT_FALSE(a);
    runner.StopRoutine(staleCopy);
    EXPECT_EQ(world.scheduler.RoutineCount(), 1u);
    runner.StopRoutine(b);
    EXPECT_EQ(world.scheduler.RoutineCount(), 0u);
}

TEST_F(RoutineTest, InactiveComponentStartsNothing) {
    runner.Owner().SetActive(false);
    EXPECT_FALSE(runner.StartRoutine(runner.WaitOnce(0.1f)));
    EXPECT_TRUE(runner.log.empty());
}

TEST_F(RoutineTest, RepeatingCallHonoursFirstDelayAndPeriod) {
    std::vector<std::uint64_t> frames;
    runner.InvokeRepeating([&] { frames.push_back(world.time.frameCount); }, 1.0f, 0.5f);
    Frames(150);
    EXPECT_EQ(frames, (std::vector<std::uint64_t>{60, 90, 120, 150}));
}

TEST_F(RoutineTest, RepeatingCallSkipsWhileDisabledAndEndsWithCancel) {
    int calls = 0;
    runner.InvokeRepeating([&] { ++calls; }, 0.0f, 0.25f);
    Frames(30);  // due at 0, 0.25 and 0.5 s: frames 1, 15 and 30
    const int before = calls;
    EXPECT_EQ(before, 3);
    runner.SetEnabled(false);
    Frames(30);
    EXPECT_EQ(calls, before);
    runner.SetEnabled(true);
    Frames(15);
    EXPECT_EQ(calls, before + 1);
    runner.CancelInvokes();
    Frames(60);
    EXPECT_EQ(calls, before + 1);
}

TEST_F(RoutineTest, OneShotInvokeRunsOnce) {
    int calls = 0;
    runner.Invoke([&] { ++calls; }, 0.1f);
    Frames(60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(world.scheduler.InvokeCount(), 0u);
}

TEST_F(RoutineTest, ConditionThatStopsItsOwnRoutineEndsIt) {
    struct SelfStopper : Component {
        RoutineHandle handle;
        int after = 0;
        Routine Run() {
            co_await WaitUntil([this] {
                StopRoutine(handle);
                return true;
            });
            ++after;
        }
    };
    auto& s = world.CreateObject("S").AddComponent<SelfStopper>();
    s.handle = s.StartRoutine(s.Run());
    Frames(3);
    EXPECT_EQ(s.after, 0);
    EXPECT_EQ(world.scheduler.RoutineCount(), 0u);
}

namespace {

struct Assistant : Component {
    int count = 0;
    Routine Sub() {
        co_await NextFrame{};
        co_await NextFrame{};
        ++count;  // runs on the assistant: it must be alive
    }
};
struct Caller : Component {
    Ref<Assistant> assistant;
    int before = 0;
    int after = 0;
    Routine Run() {
        ++before;
        co_await assistant->Sub();
        ++after;
    }
    Routine Twice() {
        co_await assistant->Sub();
        co_await assistant->Sub();
        ++after;
    }
};

}  // namespace

// A routine awaiting another component's routine belongs to that component too while the nested
// routine runs: when the other component dies or is deactivated, the whole chain ends at once,
// so no frame resumes on a freed or inactive component; the caller's own routines go on.
TEST_F(RoutineTest, ChainAwaitingAnotherComponentsRoutineEndsWhenThatComponentGoes) {
    enum class How { DestroyObject, DestroyComponent, Deactivate };
    for (How how : {How::DestroyObject, How::DestroyComponent, How::Deactivate}) {
        SCOPED_TRACE(static_cast<int>(how));
        World w;
        auto& helper = w.CreateObject("H").AddComponent<Assistant>();
        auto& caller = w.CreateObject("C").AddComponent<Caller>();
        caller.assistant = &helper;
        caller.StartRoutine(caller.Run());
        w.Step(kFrame);
        EXPECT_EQ(w.scheduler.RoutineCount(), 1u);
        switch (how) {
        case How::DestroyObject: w.Destroy(helper.Owner()); break;
        case How::DestroyComponent: w.Destroy(helper); break;
        case How::Deactivate: helper.Owner().SetActive(false); break;
        }
        EXPECT_EQ(w.scheduler.RoutineCount(), 0u) << "the chain ends with the call";
        for (int i = 0; i < 4; ++i) w.Step(kFrame);
        EXPECT_EQ(caller.before, 1);
        EXPECT_EQ(caller.after, 0);
        if (how == How::Deactivate) {
            EXPECT_EQ(helper.count, 0);
        }
    }
}

// Once the nested routine returned, the chain no longer depends on its component.
TEST_F(RoutineTest, ChainLeavesAnotherComponentOnceItsRoutineReturned) {
    auto& helper = world.CreateObject("H").AddComponent<Assistant>();
    auto& caller = world.CreateObject("C").AddComponent<Caller>();
    caller.assistant = &helper;
    caller.StartRoutine(caller.Twice());
    Frames(2);
    EXPECT_EQ(helper.count, 1);
    Frames(2);
    EXPECT_EQ(helper.count, 2);
    EXPECT_EQ(caller.after, 1);
    // Awaiting an inactive component's routine ends the awaiting routine, with a warning.
    std::vector<std::string> lines;
    world.log.sink = [&](const std::string& l) { lines.push_back(l); };
    helper.Owner().SetActive(false);
    caller.StartRoutine(caller.Run());
    EXPECT_EQ(world.scheduler.RoutineCount(), 0u);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("inactive or being destroyed: the awaiting routine ends"), std::string::npos) << lines[0];
    Frames(3);
    EXPECT_EQ(caller.after, 1);
}

// A routine whose first step, run at once outside a frame, loads a scene: the load waits for the
// next frame instead of freeing the component under its running routine; the scene then goes
// and the routine with it.
TEST(RoutineScene, FirstStepThatLoadsASceneOutsideAFrameIsSafe) {
    struct Loader : Component {
        int after = 0;
        Routine Go() {
            GetWorld().scenes.LoadScene(0);
            co_await NextFrame{};
            ++after;
        }
    };
    World world;
    world.log.enabled = false;
    world.scenes.SetList({{"empty", [](World&, std::vector<std::string>&) { return true; }}});
    auto& l = world.CreateObject("L").AddComponent<Loader>();
    Ref<Loader> ref(&l);
    EXPECT_TRUE(l.StartRoutine(l.Go()));
    world.Step(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_EQ(world.scheduler.RoutineCount(), 0u);
    world.Step(kFrame);
}
