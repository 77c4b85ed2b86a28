/*
 * Tests how the tutorial sequencer starts, advances, saves, resumes and finishes. TutorialRig
 * builds an inactive tutorial; a test adds steps and writes saved values, then activates the root
 * and runs frames. A step starts after a delay, a met condition marks it as passed, and the
 * sequencer moves on a frame later, so many checks depend on exact frame counts. Progress is read
 * from currentStep, from the guide line's target and from the world's saved values.
 */
#include "engine/data/EngineTypes.h"
#include "engine/data/WorldDump.h"
#include "engine/physics/Collider.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/VirtualCamera.h"
#include "game/GameTypes.h"
#include "game/economy/IBuyPlace.h"
#include "game/extras/LinePositions.h"
#include "game/extras/Packs/Tutorial/Scripts/TutorialController.h"
#include "game/extras/Packs/Tutorial/Scripts/TutorialVoidEvent.h"
#include "game/presentation/CameraController.h"
#include "tests/game/extras/ExtrasTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using engine::SceneObject;
using Packs::Tutorial::Scripts::TutorialVoidEvent;
using Sequencer = Packs::Tutorial::Scripts::TutorialController;
using namespace extras_test;

namespace {

// A buy zone with a fixed remaining price.
struct FakeBuyPlace : engine::Component, IBuyPlace {
    int price = 0;
    int MoneyForBuyValue() override { return price; }
};

// The sequencer with its steps under its first child, the guide line and the arrow, built
// inactive so that the steps can be set up before the sequencer is created.
struct TutorialRig : GameWorld {
    // The references are bound in this order, after the base has built the world, and the
    // constructor body then calls Build() with all of them valid.
    SceneObject& player = world.CreateObject("Player");
    SceneObject& arrow = world.CreateObject("Arrow");
    SceneObject& guide = world.CreateObject("Guide");
    SceneObject& counters = world.CreateObject("Counters");
    SceneObject& root = world.CreateObject("Tutorial");
    SceneObject* holder = nullptr;
    LinePositions* line = nullptr;
    CallCounter* finished = nullptr;

    TutorialRig() { Build(); }

    void Build() {
        auto& renderer = guide.AddComponent<engine::LineRenderer>();
        line = &guide.AddComponent<LinePositions>();
        line->line = &renderer;
        line->pos2 = &player;
        // Has to come before the sequencer is added, otherwise it would wake with no steps and
        // none of its fields set.
        root.SetActive(false);
        // The counter sits on an object outside the tutorial, so it can still be read after the
        // tutorial has removed its own objects.
        finished = &counters.AddComponent<CallCounter>();
        auto& sequencer = root.AddComponent<Sequencer>();
        // Takes the arrow object, not the guide line, whatever the field's name suggests.
        sequencer.tutorialLineRenderer = &arrow;
        sequencer.tutorialFinished = CountingCalls(*finished);
        // Must stay the first child of the root, because that is where the sequencer finds its
        // steps.
        holder = &world.CreateObject("Steps", &root);
    }

    // The order of the calls is the order of the steps. Each step gets a destination of its own,
    // which Started() needs to tell them apart, and the returned reference lets a test set the
    // step up before Start().
    TutorialVoidEvent& AddStep(const std::string& name) {
        SceneObject& o = world.CreateObject(name, holder);
        auto& step = o.AddComponent<TutorialVoidEvent>();
        step.destinationObj = &world.CreateObject(name + "Place");
        return step;
    }
    Sequencer& Tutorial() { return *root.GetComponent<Sequencer>(); }
    TutorialVoidEvent& Step(int i) { return *holder->GetChild(i)->GetComponent<TutorialVoidEvent>(); }
    // A step that starts points the guide line at its destination, so comparing the two shows
    // which step started last. Before the first start the line has no target and this is false.
    bool Started(int i) { return line->pos1.Get() == Step(i).destinationObj.Get(); }

    void Start() { root.SetActive(true); }
    // The first frame, then the 0.35 s the steps wait for.
    void StartAndWaitForTheSteps() {
        // One first frame and 21 more: 21 / 60 is exactly 0.35 s, so the step has started on
        // return but has not yet been passed.
        Start();
        Frames(22);
    }
};

} // namespace

TEST(Tutorial, AFirstRunStartsAtStepZero035SecondsAfterItsFirstFrame) {
    TutorialRig rig;
    auto event = NewEvent();
    rig.AddStep("First").followEvent = event;
    rig.AddStep("Second");
    rig.Start();
    rig.Frames(21); // the first frame, then 20 frames: 0.333 s
    EXPECT_FALSE(rig.Tutorial().HasStarted());
    EXPECT_EQ(rig.line->pos1.Get(), nullptr);
    rig.Frames(1); // 0.35 s after the first frame
    EXPECT_TRUE(rig.Tutorial().HasStarted());
    EXPECT_TRUE(rig.Started(0));
    EXPECT_EQ(rig.Tutorial().currentStep, 0);

    // Raising the event only marks the step; the sequencer moves on during the next frame.
    event->Raise();
    rig.Frames(1);
    EXPECT_EQ(rig.Tutorial().currentStep, 1);
    EXPECT_TRUE(rig.Started(1));
    // The index is saved as soon as the step changes, which lets a later run resume here.
    EXPECT_EQ(rig.world.Store().GetInt("TutorialStep"), 1);
}

TEST(Tutorial, ALaterRunResumesAtTheSavedStep) {
    TutorialRig rig;
    // Saved before Start(), because the sequencer reads it when it begins. Index 2 of A to D is C.
    rig.world.Store().SetInt("TutorialStep", 2);
    for (const char* name : {"A", "B", "C", "D"})
        rig.AddStep(name);
    rig.StartAndWaitForTheSteps();
    EXPECT_EQ(rig.Tutorial().currentStep, 2);
    EXPECT_TRUE(rig.Started(2));
    // Ids follow the position under the holder, and the steps skipped by resuming get theirs too.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rig.Step(i).id, i);
}

TEST(Tutorial, AnEventRaisedBeforeItsStepStartsDoesNotCount) {
    TutorialRig rig;
    auto early = NewEvent();
    rig.AddStep("First").isAutoPass = true;
    rig.AddStep("Second").followEvent = early;
    rig.AddStep("Third");
    rig.Start();
    rig.Frames(5);
    early->Raise(); // step 1 is not listening yet
    // 5 + 17 frames reach the 22nd, where the first step starts; one more passes it and starts the
    // second.
    rig.Frames(17 + 1);
    ASSERT_EQ(rig.Tutorial().currentStep, 1);
    rig.Frames(10);
    // A remembered early raise would have moved the tutorial on to the third step within these ten
    // frames.
    EXPECT_EQ(rig.Tutorial().currentStep, 1);
    EXPECT_FALSE(rig.Step(1).condition);
}

TEST(Tutorial, AnAutoPassStepPassesOnTheFrameAfterItStarts) {
    TutorialRig rig;
    rig.AddStep("Auto").isAutoPass = true;
    rig.AddStep("Next");
    rig.StartAndWaitForTheSteps();
    EXPECT_TRUE(rig.Started(0));
    // The condition is already met on the starting frame, yet the index changes one frame later,
    // so even an automatic step is current for a moment.
    EXPECT_TRUE(rig.Step(0).condition);
    EXPECT_EQ(rig.Tutorial().currentStep, 0);
    rig.Frames(1);
    EXPECT_EQ(rig.Tutorial().currentStep, 1);
    EXPECT_TRUE(rig.Started(1));
}

TEST(Tutorial, ABuyPlaceStepShowsTheArrowOnlyWhileTheMoneyIsAboveTheRemainingPrice) {
    TutorialRig rig;
    TutorialVoidEvent& step = rig.AddStep("Buy");
    step.isBuyPlace = true;
    SceneObject& zone = *step.destinationObj;
    auto& volume = zone.AddComponent<engine::BoxCollider>();
    volume.isTrigger = true;
    // The zone's volume, label and sliders all begin switched off, so finding them on later proves
    // that the step opened them.
    volume.SetEnabled(false);
    SceneObject& label = rig.world.CreateObject("Label", &zone);
    SceneObject& sliders = rig.world.CreateObject("Sliders", &zone);
    label.SetActive(false);
    sliders.SetActive(false);
    zone.AddComponent<FakeBuyPlace>().price = 30;
    rig.AddStep("After");
    rig.StartAndWaitForTheSteps();

    EXPECT_TRUE(volume.IsEnabled()) << "the zone opens when the tutorial reaches it";
    EXPECT_TRUE(label.ActiveSelf());
    EXPECT_TRUE(sliders.ActiveSelf());
    // The comparison is strict: 30 against a price of 30 hides the arrow and 31 shows it. The
    // amounts rise and fall so that hiding it again is covered as well.
    const struct {
        int money;
        bool shown;
    } cases[] = {{29, false}, {30, false}, {31, true}, {30, false}, {500, true}, {0, false}};
    for (const auto& c : cases) {
        rig.Game().score = c.money;
        rig.Frames(1);
        EXPECT_EQ(rig.arrow.ActiveSelf(), c.shown) << "money " << c.money << " against 30";
    }
    EXPECT_EQ(rig.Tutorial().currentStep, 0) << "only its event passes a buy-place step";
}

TEST(Tutorial, AWaitingStepPassesWhenTheMoneyIsAboveItsThresholdAndItsObjectIsActive) {
    TutorialRig rig;
    TutorialVoidEvent& step = rig.AddStep("Wait");
    step.isWait = true;
    step.moneyNeedForContinou = 100;
    SceneObject& shown = rig.world.CreateObject("Shown");
    step.WaitSituationObject = &shown;
    rig.AddStep("After");
    rig.StartAndWaitForTheSteps();
    EXPECT_FALSE(rig.guide.ActiveSelf()) << "a waiting step hides the guide line";

    // First the money alone falls short, then the object alone is missing, so each half of the
    // condition is shown to be needed.
    rig.Game().score = 100;
    rig.Frames(3);
    EXPECT_EQ(rig.Tutorial().currentStep, 0) << "100 is not above 100";
    rig.Game().score = 101;
    shown.SetActive(false);
    rig.Frames(3);
    EXPECT_EQ(rig.Tutorial().currentStep, 0) << "its object is not active";
    shown.SetActive(true);
    rig.Frames(1);
    // Both halves hold from this frame on; the step is marked now and left on the next frame.
    EXPECT_TRUE(rig.Step(0).condition);
    rig.Frames(1);
    EXPECT_EQ(rig.Tutorial().currentStep, 1);
}

TEST(Tutorial, PassingTheLastStepFinishesItAndTheNextLoadRemovesIt) {
    TutorialRig rig;
    auto event = NewEvent();
    rig.AddStep("Only").followEvent = event;
    rig.StartAndWaitForTheSteps();
    event->Raise();
    rig.Frames(2);
    EXPECT_TRUE(rig.Tutorial().isComplated);
    // The flag is kept as the text "True", not as a number or a boolean.
    EXPECT_EQ(rig.world.Store().GetString("TutorialIsCompleted"), "True");
    EXPECT_EQ(rig.finished->calls, 1);
    EXPECT_FALSE(rig.arrow.ActiveSelf());
    rig.Frames(5);
    EXPECT_EQ(rig.finished->calls, 1) << "finished once";

    // The next run: the saved flag finishes it at once and removes its objects.
    TutorialRig next;
    // This rig has a world of its own, so the flag of the run above has to be written by hand.
    next.world.Store().SetString("TutorialIsCompleted", "True");
    next.AddStep("Only");
    next.Start();
    // No frame has run yet: a finished tutorial calls its finish actions while it is being
    // activated.
    EXPECT_EQ(next.finished->calls, 1);
    // The removal is checked after some frames, and the count below shows that these do not call
    // the finish actions again.
    next.Frames(30);
    EXPECT_EQ(next.world.FindObject("Tutorial"), nullptr);
    EXPECT_EQ(next.world.FindObject("Arrow"), nullptr);
    EXPECT_EQ(next.finished->calls, 1);
}

TEST(Tutorial, ASavedStepAtOrPastTheNumberOfStepsFinishesTheTutorial) {
    // With two steps the valid indices are 0 and 1, so 2 is the first value past the end and 7
    // lies well beyond it.
    for (int saved : {2, 7}) {
        TutorialRig rig;
        rig.world.Store().SetInt("TutorialStep", saved);
        rig.AddStep("A");
        rig.AddStep("B");
        rig.StartAndWaitForTheSteps();
        rig.Frames(3);
        EXPECT_TRUE(rig.Tutorial().isComplated) << saved;
        EXPECT_EQ(rig.world.Store().GetString("TutorialIsCompleted"), "True") << saved;
        EXPECT_EQ(rig.finished->calls, 1) << saved;
        EXPECT_EQ(rig.line->pos1.Get(), nullptr) << "no step started";
    }
}

TEST(Tutorial, AnAbsurdSavedStepIsBoundedWithOneNotice) {
    // Values are bounded to 0 at the low end and to the two steps at the high end; landing on 2
    // finishes the tutorial, landing on 0 starts it. The smallest int is written as a subtraction
    // because 2147483648 does not fit an int literal.
    const struct {
        int saved;
        int used;
        bool finished;
    } cases[] = {{1000000, 2, true}, {-2147483647 - 1, 0, false}, {2147483647, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        TutorialRig rig;
        std::vector<std::string> notices;
        // Installed before the run starts, so the notice given while the saved step is read is
        // caught.
        rig.world.Store().SetNotices([&](const std::string& line) { notices.push_back(line); });
        rig.world.Store().SetInt("TutorialStep", c.saved);
        rig.AddStep("A");
        rig.AddStep("B");
        rig.StartAndWaitForTheSteps();
        rig.Frames(3);
        EXPECT_EQ(rig.Tutorial().isComplated, c.finished);
        // Fatal, because the next check indexes the list. Exactly one notice also means the value
        // is not reported again on later frames.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], "save: \"TutorialStep\" holds " + std::to_string(c.saved) +
                                  ", outside what the game reaches; using " + std::to_string(c.used));
        // Reading the key again gives the bounded value, not the absurd one.
        EXPECT_EQ(rig.world.Store().GetInt("TutorialStep"), c.used);
    }
}

TEST(Tutorial, ANegativeSavedStepStartsAtZero) {
    TutorialRig rig;
    rig.world.Store().SetInt("TutorialStep", -4);
    rig.AddStep("A");
    rig.StartAndWaitForTheSteps();
    EXPECT_EQ(rig.Tutorial().currentStep, 0);
    EXPECT_TRUE(rig.Started(0));
}

TEST(Tutorial, AStepStartsItsActionsAndShowsItsCamera) {
    TutorialRig rig;
    rig.world.CreateObject("CameraRig").AddComponent<CameraController>();
    auto& view = rig.world.CreateObject("PressView").AddComponent<engine::VirtualCamera>();
    // Starts at the rest priority, so the shown priority below can only come from the step.
    view.SetPriority(CameraController::kRestPriority);
    CallCounter& started = rig.counters.AddComponent<CallCounter>();
    TutorialVoidEvent& step = rig.AddStep("Look");
    step.isCameraPlace = true;
    step.camToShow = &view;
    step._stepStartActions = CountingCalls(started);
    rig.StartAndWaitForTheSteps();
    EXPECT_EQ(started.calls, 1);
    EXPECT_EQ(view.Priority(), CameraController::kShownPriority);
    // Four seconds are 240 frames; one more lets the camera fall back.
    rig.Frames(241);
    EXPECT_EQ(view.Priority(), CameraController::kRestPriority) << "shown for four seconds";
    EXPECT_EQ(started.calls, 1);
}

TEST(Tutorial, TheWorldDumpShowsTheCurrentStep) {
    // Types are registered before the rig is built, since the dump is checked by type name and by
    // the names of state fields.
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    TutorialRig rig;
    auto event = NewEvent();
    rig.AddStep("First").followEvent = event;
    rig.AddStep("Second");
    rig.StartAndWaitForTheSteps();
    event->Raise();
    rig.Frames(1);
    const auto dump = nlohmann::json::parse(engine::DumpObjectJson(rig.root));
    // The root comes first in the dump, and the sequencer is the only component the rig adds to
    // it.
    const auto& sequencer = dump.at(0).at("components").at(0);
    ASSERT_EQ(sequencer.at("type"), "Packs.Tutorial.Scripts.TutorialController");
    EXPECT_EQ(sequencer.at("state").at("currentStep"), 1);
    EXPECT_EQ(sequencer.at("state").at("isComplated"), false);
}
