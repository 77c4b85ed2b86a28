/*
 * Steps particle systems through whole frames of 1/60 s and checks when they start, when they stop
 * and what happens to their object then. A system runs for its duration, after which a non-looping
 * one stops and its stop action leaves, deactivates or destroys the object; calling Stop ends a
 * looping one in the same way. Further tests cover play and stop passing down to child systems,
 * and a UI renderer that restarts a pooled effect.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/core/World.h"
#include "engine/data/EngineTypes.h"
#include "engine/render/UIParticleRenderer.h"

#include <gtest/gtest.h>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct ParticleSystemTest : ::testing::Test {
    World world;
    ParticleSystemTest() { RegisterEngineTypes(); }

    // The system is already playing when this returns, without a step in between. The settings are
    // therefore written to a running system, which has to look at them later and not only when it
    // starts.
    ParticleSystem& MakeSystem(const char* name, bool looping, ParticleStopAction action,
                               SceneObject* parent = nullptr) {
        SceneObject& o = world.CreateObject(name, parent);
        auto& p = o.AddComponent<ParticleSystem>();
        p.looping = looping;
        p.duration = 1.0f;
        p.stopAction = action;
        return p;
    }
};

// Plays a system from its own frame hook in a chosen frame (the hook runs before or after the
// system's own, by creation order).
struct Starter : Component {
    // A Ref follows its object without keeping it alive, so Get() is checked before use.
    Ref<ParticleSystem> target;
    std::uint64_t atFrame = 0;
    void OnFrame() override {
        if (GetWorld().time.frameCount == atFrame)
            if (auto* p = target.Get()) p->Play();
    }
};

} // namespace

TEST_F(ParticleSystemTest, NonLoopingSystemStopsAndDeactivatesAfterItsDuration) {
    ParticleSystem& p = MakeSystem("Confetti", false, ParticleStopAction::Deactivate);
    EXPECT_TRUE(p.IsPlaying()); // played on awake
    // 59 steps make about 0.983 s, so the system must still play, and the 60th step must end it.
    // Adding 1/60 sixty times in floats need not give exactly 1, so the end must not slip by a
    // frame through rounding.
    for (int frame = 1; frame < 60; ++frame) {
        world.Step(kFrame);
        ASSERT_TRUE(p.IsPlaying()) << "frame " << frame;
        ASSERT_TRUE(p.Owner().ActiveSelf());
    }
    world.Step(kFrame); // one second
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_FALSE(p.Owner().ActiveSelf());
}

TEST_F(ParticleSystemTest, LoopingAndStopActionDecideWhatTheSecondLeaves) {
    struct Case {
        const char* name;
        bool looping;
        ParticleStopAction action;
        bool playing;
        bool active;
    };
    // Each case runs 90 frames, 1.5 s, well past the duration of 1 s. The middle row shows the
    // action at work, the last that looping keeps it from being reached.
    const Case cases[] = {
        {"once, no action", false, ParticleStopAction::None, false, true},
        {"once, deactivate", false, ParticleStopAction::Deactivate, false, false},
        {"looping, deactivate", true, ParticleStopAction::Deactivate, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The systems of earlier cases stay in the same world; only the one made here is checked.
        ParticleSystem& p = MakeSystem(c.name, c.looping, c.action);
        for (int i = 0; i < 90; ++i)
            world.Step(kFrame);
        EXPECT_EQ(p.IsPlaying(), c.playing);
        EXPECT_EQ(p.Owner().ActiveSelf(), c.active);
    }
}

// A one-shot effect spawned under a long-lived parent (a car's landing puff) must not stay behind
// as an inactive object: a day of play would pile up thousands.
TEST_F(ParticleSystemTest, TheDestroyActionRemovesTheEffectWhenItStopsAndNotBefore) {
    SceneObject& keeper = world.CreateObject("Keeper");
    // The Ref turns false once the object is gone, which lets the test see the destruction without
    // touching a dead object.
    const Ref<SceneObject> puff(&MakeSystem("Puff", false, ParticleStopAction::Destroy, &keeper).Owner());
    for (int frame = 1; frame < 60; ++frame) {
        world.Step(kFrame);
        ASSERT_TRUE(puff) << "frame " << frame;
    }
    world.Step(kFrame);
    EXPECT_FALSE(puff);
    // The parent must have let go of the child as well, so that nothing is left in its list.
    EXPECT_EQ(keeper.ChildCount(), 0);

    const Ref<SceneObject> looping(&MakeSystem("Smoke", true, ParticleStopAction::Destroy).Owner());
    for (int i = 0; i < 90; ++i)
        world.Step(kFrame);
    ASSERT_TRUE(looping) << "a looping effect never stops by itself";
    looping.Get()->GetComponent<ParticleSystem>()->Stop();
    // The result is checked only after a step, so the object need not vanish inside the call to
    // Stop itself.
    world.Step(kFrame);
    EXPECT_FALSE(looping);
}

TEST_F(ParticleSystemTest, DurationCountsFromTheFrameOfPlayWhereverItIsCalled) {
    // Runs the same timing with the starter created before and after the system. In the second
    // order the system's own hook has already passed when Play is called in frame 10, and the end
    // must still fall on frame 40: 0.5 s are 30 frames.
    for (bool starterFirst : {true, false}) {
        SCOPED_TRACE(starterFirst ? "played before the system's own frame" : "played after it");
        World w;
        auto makeStarter = [&w] { return &w.CreateObject("Starter").AddComponent<Starter>(); };
        Starter* starter = starterFirst ? makeStarter() : nullptr;
        SceneObject& o = w.CreateObject("Spray");
        auto& p = o.AddComponent<ParticleSystem>();
        p.playOnAwake = false;
        p.looping = false;
        p.duration = 0.5f;
        if (!starter) starter = makeStarter();
        starter->target = Ref<ParticleSystem>(&p);
        starter->atFrame = 10;
        for (int i = 0; i < 10; ++i)
            w.Step(kFrame);
        ASSERT_TRUE(p.IsPlaying());
        for (int i = 0; i < 29; ++i)
            w.Step(kFrame);
        EXPECT_TRUE(p.IsPlaying());
        w.Step(kFrame); // frame 40: 30 frames after the start
        EXPECT_FALSE(p.IsPlaying());
    }
}

TEST_F(ParticleSystemTest, StopRunsTheStopActionDeactivationDoesNot) {
    ParticleSystem& p = MakeSystem("Spray", true, ParticleStopAction::Deactivate);
    // Switching the object off ends the playing, and switching it on starts it anew. That makes
    // two plays with the first one at creation, hence the count of 2.
    p.Owner().SetActive(false);
    EXPECT_FALSE(p.IsPlaying());
    p.Owner().SetActive(true);
    EXPECT_TRUE(p.IsPlaying()); // on awake again
    EXPECT_EQ(p.PlayCount(), 2u);
    p.Stop();
    EXPECT_FALSE(p.IsPlaying());
    EXPECT_FALSE(p.Owner().ActiveSelf());
    p.Play(); // an inactive system does not start
    EXPECT_FALSE(p.IsPlaying());
}

TEST_F(ParticleSystemTest, PlayAndStopReachActiveChildren) {
    ParticleSystem& bubbles = MakeSystem("Bubbles", true, ParticleStopAction::None);
    bubbles.playOnAwake = false;
    // playOnAwake was cleared too late to prevent the first start, so the system is stopped by
    // hand. The children below need the same, so that what plays later was started by the parent.
    bubbles.Stop();
    std::vector<ParticleSystem*> children;
    for (const char* name : {"Small", "Big", "Off"}) {
        ParticleSystem& c = MakeSystem(name, true, ParticleStopAction::None, &bubbles.Owner());
        c.Stop();
        children.push_back(&c);
    }
    // Switched off before the parent plays, so that Play has an inactive child to pass over.
    children[2]->Owner().SetActive(false);
    bubbles.Play();
    EXPECT_TRUE(bubbles.IsPlaying());
    EXPECT_TRUE(children[0]->IsPlaying());
    EXPECT_TRUE(children[1]->IsPlaying());
    EXPECT_FALSE(children[2]->IsPlaying());
    bubbles.Stop();
    EXPECT_FALSE(children[0]->IsPlaying());
    // With false the call stays with this system. The Stop before it had reached the children, so
    // a child would be playing now only if the call were passed down after all.
    bubbles.Play(false);
    EXPECT_FALSE(children[1]->IsPlaying());
}

TEST_F(ParticleSystemTest, UIRendererPlaysItsSystemsAndTheyReturnThemselvesToThePool) {
    // A pooled effect: its systems deactivate their objects when done, freeing it for reuse.
    ParticleSystem& effect = MakeSystem("Stars", false, ParticleStopAction::Deactivate);
    // The child has half the parent's duration, so the two finish at different times and each must
    // switch off only its own object.
    ParticleSystem& sparks = MakeSystem("Sparks", false, ParticleStopAction::Deactivate, &effect.Owner());
    sparks.duration = 0.5f;
    auto& renderer = effect.Owner().AddComponent<UIParticleRenderer>();
    for (int i = 0; i < 61; ++i)
        world.Step(kFrame);
    ASSERT_FALSE(effect.Owner().ActiveSelf());

    // Both objects need switching on, since the child had deactivated itself and does not come
    // back with its parent. It has to happen before Play, which does nothing on an inactive
    // system.
    effect.Owner().SetActive(true); // taken from the pool again
    sparks.Owner().SetActive(true);
    renderer.SetScale(2.5f);
    renderer.Play();
    EXPECT_TRUE(effect.IsPlaying());
    EXPECT_TRUE(sparks.IsPlaying());
    EXPECT_FLOAT_EQ(renderer.scale, 2.5f);
    // After 30 frames the 0.5 s of the child are over while the parent is half way; 30 more
    // complete the parent's second.
    for (int i = 0; i < 30; ++i)
        world.Step(kFrame);
    EXPECT_FALSE(sparks.Owner().ActiveSelf());
    EXPECT_TRUE(effect.Owner().ActiveSelf());
    for (int i = 0; i < 30; ++i)
        world.Step(kFrame);
    EXPECT_FALSE(effect.Owner().ActiveSelf());
}
