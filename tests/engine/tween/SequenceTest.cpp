/*
 * Tests tween sequences by stepping a World at a fixed 1/60 s and checking in which frame each
 * call ran and where the objects stand. A test builds its timeline from tweens of the same
 * TweenManager that made the sequence, then steps the world through it. Note stores the current
 * frame under a label in endedIn, so a whole schedule can be compared as one map. Frames count
 * from 1 and a span of d seconds from the start ends in frame 60 * d, so 0.25 s ends in frame 15.
 */
#include "engine/core/World.h"
#include "engine/tween/TweenManager.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

class SequenceTest : public testing::Test {
protected:
    World world;
    // obj and tweens refer into world, so world must stay declared before them: members are
    // initialised in the order of their declaration.
    SceneObject& obj = world.CreateObject("Target");
    TweenManager& tweens = world.Tweens();
    // What ended in which frame, by label.
    std::map<std::string, int> endedIn;

    std::function<void()> Note(std::string label) {
        // The frame is read when the call runs, not when Note is called. A label noted twice keeps
        // only the later frame, so endedIn alone does not show a repeated call.
        return [this, label] { endedIn[label] = static_cast<int>(world.time.frameCount); };
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
};

} // namespace

TEST_F(SequenceTest, AppendRunsAfterThePreviousAndJoinAlongsideTheLastAppended) {
    SceneObject& b = world.CreateObject("B");
    SceneObject& c = world.CreateObject("C");
    auto seq = tweens.Sequence();
    seq.Append(tweens.LocalPosition(obj, vec3(1, 0, 0), 0.25f).SetEase(Ease::Linear).OnComplete(Note("a")))
        .Join(tweens.LocalScale(b, vec3(2.0f), 0.1f).OnComplete(Note("b")))
        .Append(tweens.LocalPosition(c, vec3(0, 0, 1), 0.25f).SetEase(Ease::Linear).OnComplete(Note("c")))
        .OnComplete(Note("sequence"));
    // The joined 0.1 s runs beside the first 0.25 s and adds no length, which leaves 0.25 + 0.25.
    EXPECT_FLOAT_EQ(seq.Duration(), 0.5f);
    Steps(3);
    EXPECT_GT(b.LocalScale().x, 1.0f);        // the joined tween runs from the start
    EXPECT_EQ(c.LocalPosition(), vec3(0.0f)); // the appended one waits
    Steps(17);                                // frame 20: 5 frames into the third
    EXPECT_NEAR(c.LocalPosition().z, 5.0f / 15.0f, 1e-5f);
    Steps(20);
    // The sequence completes in the same frame as its last tween, 30, and not one frame later.
    EXPECT_EQ(endedIn, (std::map<std::string, int>{{"a", 15}, {"b", 6}, {"c", 30}, {"sequence", 30}}));
    EXPECT_EQ(obj.LocalPosition(), vec3(1, 0, 0));
    EXPECT_EQ(b.LocalScale(), vec3(2.0f));
    EXPECT_EQ(c.LocalPosition(), vec3(0, 0, 1));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, IntervalsAndCallbacksTakeTheirPlaceInTheTimeline) {
    auto seq = tweens.Sequence();
    // The interval of 0.2 s ends in frame 12 and the scale adds 6 more, giving 18. A call at time
    // 0 waits for the first step. InsertCallback takes a time from the start of the sequence, so
    // 0.05 s means frame 3 although it is added last.
    seq.AppendCallback(Note("first"))
        .AppendInterval(0.2f)
        .AppendCallback(Note("after interval"))
        .Append(tweens.LocalScale(obj, 2.0f, 0.1f))
        .AppendCallback(Note("after scale"))
        .InsertCallback(0.05f, Note("inserted"))
        .OnComplete(Note("sequence"));
    Steps(30);
    EXPECT_EQ(
        endedIn,
        (std::map<std::string, int>{
            {"first", 1}, {"inserted", 3}, {"after interval", 12}, {"after scale", 18}, {"sequence", 18}}));
}

TEST_F(SequenceTest, ATweenStartsFromWhereTheOneBeforeItLeftOff) {
    // A pop: up by 0.3 on each axis and back to the scale it had, each in 0.1 s, linear.
    const vec3 rest(1.5f, 1.0f, 0.8f);
    obj.SetLocalScale(rest);
    auto seq = tweens.Sequence();
    // Both tweens are made while the scale is still rest, so the second must read its start value
    // when its turn comes. With a start taken at creation it would go from rest to rest, and y in
    // frame 9 would be 1.0 instead of 1.15.
    seq.Append(tweens.LocalScale(obj, rest + vec3(0.3f), 0.1f).SetEase(Ease::Linear))
        .Append(tweens.LocalScale(obj, rest, 0.1f).SetEase(Ease::Linear));
    Steps(3);
    EXPECT_NEAR(obj.LocalScale().y, 1.15f, 1e-5f);
    Steps(3);
    EXPECT_EQ(obj.LocalScale(), rest + vec3(0.3f));
    Steps(3);
    EXPECT_NEAR(obj.LocalScale().y, 1.15f, 1e-5f); // on the way back from the top, not from rest
    Steps(3);
    EXPECT_EQ(obj.LocalScale(), rest);
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, GrowThenMoveAndFadeTogetherCompletesAtTheEnd) {
    // The shape of a floating money label: grow, then move and fade at once.
    SceneObject& goal = world.CreateObject("Goal");
    goal.SetLocalPosition(vec3(0, 3, 0));
    obj.SetLocalScale(vec3(0.0f));
    // The fade reads and writes this local through the two lambdas below, so it has to outlive
    // every step that runs the sequence.
    Color colour(1, 1, 0, 1);
    bool paid = false;
    auto seq = tweens.Sequence();
    // Join lines the fade up with the move, the last tween appended, not with the grow. The grow
    // takes frames 1 to 30 and the other two share frames 31 to 90.
    seq.Append(tweens.LocalScale(obj, 1.5f, 0.5f))
        .Append(tweens.LocalPosition(obj, goal.LocalPosition(), 1.0f))
        .Join(tweens.TweenColor(
            obj, [&] { return colour; }, [&](const Color& c) { colour = c; }, Color(1, 1, 0, 0), 1.0f))
        .OnComplete([&] { paid = true; });
    Steps(30);
    EXPECT_EQ(obj.LocalScale(), vec3(1.5f));
    EXPECT_EQ(colour.w, 1.0f); // the fade has not begun
    Steps(30);
    EXPECT_FALSE(paid);
    EXPECT_GT(colour.w, 0.0f);
    EXPECT_LT(colour.w, 1.0f);
    Steps(30);
    EXPECT_TRUE(paid);
    EXPECT_EQ(colour, Color(1, 1, 0, 0));
    EXPECT_EQ(obj.LocalPosition(), vec3(0, 3, 0));
}

TEST_F(SequenceTest, LoopsRestartFromTheStartValues) {
    int completions = 0;
    auto seq = tweens.Sequence();
    seq.Append(tweens.LocalPosition(obj, vec3(1, 0, 0), 0.1f).SetEase(Ease::Linear))
        .Append(tweens.LocalScale(obj, 2.0f, 0.1f).SetEase(Ease::Linear))
        .SetLoops(3)
        .OnComplete([&] { ++completions; });
    Steps(12 + 3); // three frames into the second loop: moved back and running again, scale reset
    EXPECT_NEAR(obj.LocalPosition().x, 0.5f, 1e-5f);
    EXPECT_EQ(obj.LocalScale(), vec3(1.0f));
    // One loop takes 12 frames, so 15 + 21 = 36 is the end of the third. OnComplete belongs to the
    // whole run and not to a loop, hence a single completion.
    Steps(21);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(obj.LocalPosition(), vec3(1, 0, 0));
    EXPECT_EQ(obj.LocalScale(), vec3(2.0f));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, YoyoLoopsRunTheTimelineBackwards) {
    std::vector<std::string> calls;
    auto seq = tweens.Sequence();
    seq.Append(tweens.LocalPosition(obj, vec3(1, 0, 0), 0.1f).SetEase(Ease::Linear))
        .AppendCallback([&] { calls.push_back("middle@" + std::to_string(world.time.frameCount)); })
        .Append(tweens.LocalPosition(obj, vec3(1, 1, 0), 0.1f).SetEase(Ease::Linear))
        .SetLoops(2, LoopType::Yoyo);
    Steps(12);
    EXPECT_EQ(obj.LocalPosition(), vec3(1, 1, 0));
    Steps(3); // back down the second leg
    EXPECT_NEAR(obj.LocalPosition().y, 0.5f, 1e-5f);
    EXPECT_NEAR(obj.LocalPosition().x, 1.0f, 1e-5f);
    Steps(9);
    EXPECT_EQ(obj.LocalPosition(), vec3(0.0f));
    // One pass takes 12 frames and the call sits at 0.1 s, so it is crossed in frame 6 going out
    // and in frame 12 + 6 = 18 coming back.
    EXPECT_EQ(calls, (std::vector<std::string>{"middle@6", "middle@18"}));
    EXPECT_FALSE(seq.IsActive());
}

TEST_F(SequenceTest, EndsSilentlyWhenATargetOfItsTweensIsDestroyed) {
    SceneObject& other = world.CreateObject("Other");
    bool completed = false;
    bool laterCall = false;
    auto seq = tweens.Sequence();
    seq.Append(tweens.LocalScale(obj, 2.0f, 0.2f))
        .Append(tweens.LocalScale(other, 2.0f, 0.2f))
        .AppendCallback([&] { laterCall = true; })
        .OnComplete([&] { completed = true; });
    Steps(3);
    // The first scale needs 12 frames and is cut off after 3. The 40 steps that follow go well
    // past the 24 frames of the full timeline, so anything still alive would have shown itself.
    world.Destroy(obj);
    Steps(40);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_FALSE(completed);
    EXPECT_FALSE(laterCall);
    EXPECT_EQ(other.LocalScale(), vec3(1.0f));
    // The tween on other never had its turn and its target still exists, so a zero count shows
    // that the sequence took its waiting tweens with it.
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(SequenceTest, EndsSilentlyWithItsOwner) {
    SceneObject& owner = world.CreateObject("Owner");
    bool completed = false;
    // No tween here targets the owner; only the argument to Sequence ties the two together. The
    // scale on obj must stop with it, though obj itself lives on.
    auto seq = tweens.Sequence(owner);
    seq.Append(tweens.LocalScale(obj, 2.0f, 0.5f)).OnComplete([&] { completed = true; });
    Steps(3);
    world.Destroy(owner);
    Steps(40);
    EXPECT_FALSE(completed);
    EXPECT_LT(obj.LocalScale().x, 2.0f);
}

TEST_F(SequenceTest, KillStopsItsTweensAndCompleteRunsTheRestAtOnce) {
    SceneObject& other = world.CreateObject("Other");
    auto seq = tweens.Sequence();
    // The handle is kept to show that a placed tween counts as active while its sequence runs and
    // no longer does once the sequence has completed.
    Tween first = tweens.LocalScale(obj, 2.0f, 0.5f);
    seq.Append(first)
        .Append(tweens.LocalScale(other, 3.0f, 0.5f).OnComplete(Note("other")))
        .AppendCallback(Note("call"))
        .OnComplete(Note("sequence"));
    Steps(3);
    EXPECT_TRUE(first.IsActive());
    // Complete runs the rest of the timeline inside this call, without a step, so all three labels
    // note frame 3. The second tween had not started, yet it lands on its end and makes its own
    // completion call.
    seq.Complete();
    EXPECT_EQ(obj.LocalScale(), vec3(2.0f));
    EXPECT_EQ(other.LocalScale(), vec3(3.0f));
    EXPECT_EQ(endedIn, (std::map<std::string, int>{{"other", 3}, {"call", 3}, {"sequence", 3}}));
    EXPECT_FALSE(first.IsActive());

    auto killed = tweens.Sequence();
    killed.Append(tweens.LocalPosition(obj, vec3(5.0f), 0.5f)).OnComplete(Note("killed"));
    Steps(3);
    const vec3 at = obj.LocalPosition();
    // The move needed 30 frames, so 40 more steps would carry the object on if the placed tween
    // had outlived the kill.
    killed.Kill();
    Steps(40);
    EXPECT_EQ(obj.LocalPosition(), at);
    EXPECT_EQ(endedIn.count("killed"), 0u);
}

TEST_F(SequenceTest, PlacedTweensNoLongerRunOnTheirOwn) {
    Tween t = tweens.LocalPosition(obj, vec3(1, 0, 0), 0.1f).SetEase(Ease::Linear);
    auto seq = tweens.Sequence();
    // The delay comes before the timeline: 6 frames of delay, 6 of interval, then the move in
    // frames 13 to 18, which puts frame 15 at its middle. Left to itself, t would have finished in
    // frame 6.
    seq.AppendInterval(0.1f).Append(t).SetDelay(0.1f);
    Steps(12);
    EXPECT_EQ(obj.LocalPosition(), vec3(0.0f)); // 0.1 s of delay, 0.1 s of interval
    Steps(3);
    EXPECT_NEAR(obj.LocalPosition().x, 0.5f, 1e-5f);
    Steps(3);
    EXPECT_EQ(obj.LocalPosition(), vec3(1, 0, 0));
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

TEST_F(SequenceTest, CallsMayKillTheirOwnSequence) {
    bool laterCall = false;
    TweenSequence seq = tweens.Sequence();
    // Both calls sit at 0.1 s, so the kill has to stop a call due in the same frame as well as the
    // tween after it.
    seq.AppendInterval(0.1f)
        .AppendCallback([&] { seq.Kill(); })
        .AppendCallback([&] { laterCall = true; })
        .Append(tweens.LocalScale(obj, 2.0f, 0.1f))
        .OnComplete(Note("sequence"));
    Steps(20);
    EXPECT_FALSE(laterCall);
    EXPECT_EQ(obj.LocalScale(), vec3(1.0f));
    EXPECT_TRUE(endedIn.empty());
    EXPECT_EQ(tweens.ActiveCount(), 0);
}

// A "skip" wired into a sequence's own calls: completing (or killing with completion) the sequence
// from inside it runs the rest of its timeline once, lands every tween on its end and completes once.
TEST_F(SequenceTest, CallsMayCompleteTheirOwnSequence) {
    enum class From { OwnCall, PlacedTweensCompletion, KillByOwnerFromOwnCall };
    const struct {
        const char* name;
        From from;
    } cases[] = {
        {"Complete() from a call of the sequence", From::OwnCall},
        {"Complete() from a placed tween's OnComplete", From::PlacedTweensCompletion},
        {"Kill(owner, true) from a call of the sequence", From::KillByOwnerFromOwnCall},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A world for each case keeps tweens and frame counts from carrying over to the next; the
        // fixture's own world is not used here.
        World w;
        SceneObject& car = w.CreateObject("Car");
        SceneObject& other = w.CreateObject("Other");
        TweenManager& t = w.Tweens();
        // The car is the owner as well as a target, which is what lets Kill(owner, true) reach the
        // sequence.
        TweenSequence seq = t.Sequence(Ref<Object>(&car));
        int skips = 0;
        int laterCalls = 0;
        int firstCompletions = 0;
        int lastCompletions = 0;
        int sequenceCompletions = 0;
        // Completing from inside a call could cross that same call again and recurse without end.
        // The assertion returns from the lambda on its third entry, before completing again, so
        // such a fault ends as a failed test and not as a stack overflow.
        auto skip = [&] {
            ++skips;
            ASSERT_LT(skips, 3) << "the call was crossed again";
            // The expected count of 1 is the sequence alone; the tweens placed in it are not
            // counted, though they move the same car.
            if (c.from == From::KillByOwnerFromOwnCall)
                EXPECT_EQ(t.Kill(Ref<Object>(&car), true), 1);
            else
                seq.Complete();
        };
        Tween first = t.LocalPosition(car, vec3(1, 0, 0), 0.1f).OnComplete([&] {
            ++firstCompletions;
            if (c.from == From::PlacedTweensCompletion) skip();
        });
        seq.Append(first);
        // In the placed tween's case the skip comes from the completion of first, so adding the
        // call too would skip a second time.
        if (c.from != From::PlacedTweensCompletion) seq.AppendCallback(skip);
        // The joined scale outlasts the move beside it and would end at 0.1 + 0.2 = 0.3 s, frame
        // 18. The skip in frame 6 therefore finds both unfinished, and 30 steps run past the point
        // where a leftover tween or call would raise a count.
        seq.Append(t.LocalPosition(car, vec3(2, 0, 0), 0.1f))
            .Join(t.LocalScale(other, 3.0f, 0.2f).OnComplete([&] { ++lastCompletions; }))
            .AppendCallback([&] { ++laterCalls; })
            .OnComplete([&] { ++sequenceCompletions; });
        for (int i = 0; i < 30; ++i)
            w.Step(kFrame);
        EXPECT_EQ(skips, 1);
        EXPECT_EQ(firstCompletions, 1);
        EXPECT_EQ(lastCompletions, 1);
        EXPECT_EQ(laterCalls, 1);
        EXPECT_EQ(sequenceCompletions, 1);
        EXPECT_EQ(car.LocalPosition(), vec3(2, 0, 0));
        EXPECT_EQ(other.LocalScale(), vec3(3.0f));
        EXPECT_FALSE(seq.IsActive());
        EXPECT_EQ(t.ActiveCount(), 0);
    }
}
