// The fast way through the pass (lanes of plain moves by ease) against what the general way does:
// a tween moves between the two when it starts, turns, gets a call or a new ease, and the order of
// writes must stay the order of creation through all of it.
#include "engine/core/World.h"
#include "engine/tween/TweenManager.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class TweenLaneTest : public testing::Test {
protected:
    World world;
    TweenManager& tweens = world.Tweens();

    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
};

} // namespace

TEST_F(TweenLaneTest, ATweenStartingLateStillWritesBeforeALaterOne) {
    // The first tween's delay ends after the second has been running (in its lane) for a while:
    // it joins behind it, yet it was made first, so the second must still write last.
    SceneObject& obj = world.CreateObject("Shared");
    SceneObject& other = world.CreateObject("Other");
    tweens.LocalPosition(obj, vec3(5, 0, 0), 1.0f).SetEase(Ease::Linear).SetDelay(0.1f);
    tweens.LocalPosition(other, vec3(3, 0, 0), 2.0f).SetEase(Ease::Linear); // a neighbour in the lane
    tweens.LocalPosition(obj, vec3(0, 0, 4), 1.0f).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    for (int frame = 1; frame <= 50; ++frame) {
        world.Step(kFrame);
        EXPECT_EQ(obj.LocalPosition().x, 0.0f) << "frame " << frame << ": the earlier tween wrote last";
    }
    EXPECT_GT(obj.LocalPosition().z, 0.0f);
}

TEST_F(TweenLaneTest, ANewEaseOrLoopCountMidFlightTakesEffectLikeOnTheGeneralWay) {
    SceneObject& fast = world.CreateObject("Fast");
    SceneObject& general = world.CreateObject("General");
    Tween a = tweens.Position(fast, vec3(6, 0, -2), 0.5f).SetEase(Ease::Linear).SetLoops(4, LoopType::Yoyo);
    Tween b = tweens.Position(general, vec3(6, 0, -2), 0.5f)
                  .SetEase(Ease::Linear)
                  .SetLoops(4, LoopType::Yoyo)
                  .OnUpdate([] {});
    for (int frame = 1; frame <= 80; ++frame) {
        if (frame == 10) {
            a.SetEase(Ease::InOutBounce);
            b.SetEase(Ease::InOutBounce);
        }
        if (frame == 40) {
            a.SetLoops(2, LoopType::Yoyo);
            b.SetLoops(2, LoopType::Yoyo);
        }
        world.Step(kFrame);
        ASSERT_LT(glm::length(fast.Position() - general.Position()), 2e-5f) << "frame " << frame;
        ASSERT_EQ(a.IsActive(), b.IsActive()) << "frame " << frame;
    }
    EXPECT_FALSE(a.IsActive());
    EXPECT_EQ(fast.Position(), vec3(0.0f)) << "an even count ends on the start";
}

TEST_F(TweenLaneTest, ACallEarlierInThePassStopsALaterPlainTweenBeforeItWrites) {
    SceneObject& caller = world.CreateObject("Caller");
    SceneObject& plain = world.CreateObject("Plain");
    Tween victim;
    int callerFrames = 0;
    tweens.LocalScale(caller, vec3(2.0f), 0.2f).OnUpdate([&] {
        if (++callerFrames == 5) victim.Kill();
    });
    victim = tweens.LocalPosition(plain, vec3(1, 0, 0), 1.0f).SetEase(Ease::Linear);
    Steps(4);
    const vec3 before = plain.LocalPosition();
    EXPECT_GT(before.x, 0.0f);
    Steps(5);
    EXPECT_FALSE(victim.IsActive());
    EXPECT_EQ(plain.LocalPosition(), before) << "killed in frame 5 before its own write";
}

TEST_F(TweenLaneTest, APlainTweenGivenCallsMidFlightCarriesOnFromWhereItWas) {
    SceneObject& obj = world.CreateObject("Obj");
    int updates = 0;
    bool completed = false;
    Tween t = tweens.LocalPosition(obj, vec3(3, 0, 0), 0.5f).SetEase(Ease::Linear);
    Steps(10);
    t.OnUpdate([&] { ++updates; }).OnComplete([&] { completed = true; });
    Steps(10);
    EXPECT_EQ(updates, 10);
    EXPECT_NEAR(obj.LocalPosition().x, 3.0f * 20.0f / 30.0f, 1e-5f) << "no frame lost or counted twice";
    Steps(10);
    EXPECT_TRUE(completed);
    EXPECT_EQ(obj.LocalPosition(), vec3(3, 0, 0));
}

TEST_F(TweenLaneTest, ManyTweensEndingAndStartingKeepEveryTargetOnItsOwnTween) {
    // Tweens of several eases end at different frames while new ones start behind them: each
    // object must land on its own end value, whatever the lanes did to their order inside.
    const Ease eases[] = {Ease::Linear, Ease::OutQuad, Ease::InOutSine, Ease::OutBounce, Ease::InOutCirc};
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 60; ++i) {
        objects.push_back(&world.CreateObject("O"));
        tweens.LocalPosition(*objects.back(), vec3(static_cast<float>(i), 1, 0), 0.1f + 0.05f * (i % 7))
            .SetEase(eases[i % 5]);
    }
    Steps(12);
    for (int i = 0; i < 60; i += 3)
        tweens.LocalPosition(*objects[static_cast<std::size_t>(i)], vec3(0, 0, static_cast<float>(i)), 0.2f)
            .SetEase(eases[(i + 2) % 5]);
    Steps(60);
    for (int i = 0; i < 60; ++i) {
        const vec3 expected = i % 3 == 0 ? vec3(0, 0, static_cast<float>(i)) : vec3(static_cast<float>(i), 1, 0);
        EXPECT_EQ(objects[static_cast<std::size_t>(i)]->LocalPosition(), expected) << i;
    }
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(TweenLaneTest, BlocksOfManyTweensStayTrueWhileTweensEndAndChangeEaseAcrossThem) {
    // Several blocks of plain tweens beside the same tweens made to go the general way (a call
    // each): tweens killed early in the array shift every later one across block boundaries, and
    // tweens given a new ease mid-flight change a block's mix of eases; each plain object must
    // stay where its general twin is, every frame.
    const Ease eases[] = {Ease::Linear, Ease::OutQuad, Ease::InOutSine, Ease::OutBounce,
                          Ease::InOutCirc, Ease::OutBack, Ease::InExpo};
    constexpr int kCount = 700;
    std::vector<SceneObject*> plain;
    std::vector<SceneObject*> general;
    std::vector<Tween> plainTweens;
    std::vector<Tween> generalTweens;
    for (int i = 0; i < kCount; ++i) {
        const vec3 end(static_cast<float>(i % 13), 1.0f + static_cast<float>(i % 5), -static_cast<float>(i % 7));
        const float duration = 0.3f + 0.05f * static_cast<float>(i % 9);
        const Ease ease = eases[i % 7];
        plain.push_back(&world.CreateObject("P"));
        general.push_back(&world.CreateObject("G"));
        plainTweens.push_back(tweens.Position(*plain.back(), end, duration).SetEase(ease).SetLoops(-1, LoopType::Yoyo));
        generalTweens.push_back(
            tweens.Position(*general.back(), end, duration).SetEase(ease).SetLoops(-1, LoopType::Yoyo).OnUpdate([] {}));
    }
    for (int frame = 1; frame <= 90; ++frame) {
        if (frame == 20)
            for (int i = 0; i < kCount; i += 7) {
                plainTweens[static_cast<std::size_t>(i)].Kill();
                generalTweens[static_cast<std::size_t>(i)].Kill();
            }
        if (frame == 40)
            for (int i = 1; i < kCount; i += 5) {
                const Ease ease = eases[(i + 3) % 7];
                plainTweens[static_cast<std::size_t>(i)].SetEase(ease);
                generalTweens[static_cast<std::size_t>(i)].SetEase(ease);
            }
        world.Step(kFrame);
        for (int i = 0; i < kCount; ++i) {
            const auto k = static_cast<std::size_t>(i);
            ASSERT_LT(glm::length(plain[k]->Position() - general[k]->Position()), 2e-5f)
                << "tween " << i << " frame " << frame;
        }
    }
    EXPECT_GT(glm::length(plain[1]->Position() - plain[2]->Position()), 0.0f) << "they moved apart";
}

// A kill that completes an endless yoyo ends it on the end its current loop runs to, which
// depends on how many loops it has begun: a count the fast way keeps while the tween runs there.
TEST_F(TweenLaneTest, CompletingAnEndlessYoyoEndsWhereItsCurrentLoopRunsLikeOnTheGeneralWay) {
    for (int killFrame : {20, 45, 70, 100}) {
        SCOPED_TRACE("kill at frame " + std::to_string(killFrame));
        World w;
        SceneObject& fast = w.CreateObject("Fast");
        SceneObject& general = w.CreateObject("General");
        Tween a = w.Tweens().Position(fast, vec3(3, 0, 1), 0.5f).SetEase(Ease::OutQuad).SetLoops(-1, LoopType::Yoyo);
        Tween b = w.Tweens()
                      .Position(general, vec3(3, 0, 1), 0.5f)
                      .SetEase(Ease::OutQuad)
                      .SetLoops(-1, LoopType::Yoyo)
                      .OnUpdate([] {});
        for (int frame = 1; frame < killFrame; ++frame)
            w.Step(kFrame);
        a.Kill(true);
        b.Kill(true);
        const bool backward = (killFrame / 30) % 2 == 1; // loops of 30 frames
        EXPECT_EQ(general.Position(), backward ? vec3(0.0f) : vec3(3, 0, 1));
        EXPECT_EQ(fast.Position(), general.Position());
    }
}

// Every ease that both ways work out by the same arithmetic (all that the fast way runs but the
// exponential ones, which it takes from a table) must come out of the fast way to the bit, as the
// world's hash depends on it: in blocks of mixed eases (sorted by ease inside the block) and in
// blocks of one ease (run in place), through yoyo turns at many phases.
TEST_F(TweenLaneTest, TheFastWayWritesTheSameBitsAsTheGeneralWay) {
    std::vector<Ease> eases;
    for (int e = 0; e < kEaseCount; ++e) {
        const Ease ease = static_cast<Ease>(e);
        if (PlainTweens::Serves(ease) && ease != Ease::InExpo && ease != Ease::OutExpo && ease != Ease::InOutExpo)
            eases.push_back(ease);
    }
    ASSERT_GE(eases.size(), 20u);
    const std::size_t count = eases.size() * 24;
    for (const bool grouped : {false, true}) {
        SCOPED_TRACE(grouped ? "one ease per block" : "mixed eases in every block");
        World w;
        TweenManager& t = w.Tweens();
        const auto easeOf = [&](std::size_t i) {
            return grouped ? eases[(i / PlainTweens::kBlock) % eases.size()] : eases[i % eases.size()];
        };
        std::vector<SceneObject*> plain;
        std::vector<SceneObject*> general;
        for (std::size_t i = 0; i < count; ++i) {
            plain.push_back(&w.CreateObject("P"));
            general.push_back(&w.CreateObject("G"));
        }
        // The plain tweens first, the general ones after, so that blocks hold only plain tweens.
        const auto make = [&](SceneObject& o, std::size_t i) {
            o.SetPosition(vec3(0.5f * static_cast<float>(i % 11), -3.0f, 1.0f / static_cast<float>(1 + i % 7)));
            const vec3 end(-7.0f + 0.37f * static_cast<float>(i % 17), 2.0f, 5.0f);
            const float duration = 0.11f + 0.013f * static_cast<float>(i % 53);
            return t.Position(o, end, duration).SetEase(easeOf(i)).SetLoops(-1, LoopType::Yoyo);
        };
        for (std::size_t i = 0; i < count; ++i)
            make(*plain[i], i);
        for (std::size_t i = 0; i < count; ++i)
            make(*general[i], i).OnUpdate([] {});
        for (int frame = 1; frame <= 90; ++frame) {
            w.Step(kFrame);
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(plain[i]->Position(), general[i]->Position())
                    << EaseName(easeOf(i)) << ", tween " << i << ", frame " << frame;
        }
    }
}
