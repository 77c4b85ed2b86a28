/*
 * Steps a simulated world frame by frame and checks how a machine turns raw items into parts. An
 * item leaves the top of the input pile at a poll and slides into the press, whose event yields a
 * part that travels to the output pile, where the player picks it up. The fixture's helpers name
 * the items in a pile, count loose parts and record what the machine took. Waits are chosen to end
 * just before or just after an expected moment, so their order and length matter.
 */
#include "game/core/Callback.h"
#include "game/core/VoidEvent.h"
#include "tests/game/production/ProductionFixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace production_test;

namespace {

class MachineProcessing : public ProductionTest {
protected:
    MachineProcessing() { Hub(); }

    // The number in the name is the place in the pile: with n = 5 the top item, at the back of the
    // vector, is In4. The tests read the taking order from these names.
    std::vector<Ref<SceneObject>> Inputs(int n) {
        std::vector<Ref<SceneObject>> pile;
        for (int i = 0; i < n; ++i)
            pile.push_back(ItemRef(SecondSectionItems::s_level1, "In" + std::to_string(i)));
        return pile;
    }
    // A reference whose object has been destroyed becomes "<dead>", so a lost item shows up as a
    // mismatch in the list instead of a null access.
    static std::vector<std::string> Names(const std::vector<Ref<SceneObject>>& items) {
        std::vector<std::string> names;
        for (const auto& i : items)
            names.push_back(i ? i->name : "<dead>");
        return names;
    }
    // Looks at root objects and skips templates, so a part that hangs under another object, such
    // as a player's slot, is not counted.
    int PartsInWorld() {
        int n = 0;
        for (SceneObject* root : world.Roots())
            if (root->name == "Part" && !root->IsTemplate()) ++n;
        return n;
    }
    // Steps frames while watching the machine: the names of the items it took, in order, and the
    // largest output pile seen.
    struct Watch {
        std::vector<std::string> taken;
        std::size_t largestOutput = 0;
    };
    // Compares the item in the machine before and after every step and notes a name when a
    // different, non-null item appears. An item that stays in for many frames is noted once, and
    // the change to null between two items adds nothing.
    Watch Run(Machine& m, float seconds) {
        Watch w;
        const int frames = static_cast<int>(seconds * 60.0f);
        for (int i = 0; i < frames; ++i) {
            SceneObject* before = m.machine->convertingItem.Get();
            world.Step(kFrame);
            SceneObject* now = m.machine->convertingItem.Get();
            if (now && now != before) w.taken.push_back(now->name);
            w.largestOutput = std::max(w.largestOutput, m.output->singleMaterial.size());
        }
        return w;
    }
};

} // namespace

TEST_F(MachineProcessing, TakesTheInputPileLastInFirstOutAndNeverOverfillsItsOutput) {
    Machine m = MakeMachine(vec3(0.0f, 0.0f, 10.0f), SecondSectionItems::s_level1, 0.3f);
    // With room for three parts, the five inputs stop after In4, In3 and In2. The 15 s below are
    // 900 frames, long enough to show that the machine does not go on to In1.
    m.input->maxConvertedMaterial = 3;
    m.machine->convertedMaterials = Inputs(5);
    Watch w = Run(m, 15.0f);
    EXPECT_EQ(w.taken, (std::vector<std::string>{"In4", "In3", "In2"}));
    EXPECT_EQ(w.largestOutput, 3u);
    EXPECT_EQ(Names(m.machine->convertedMaterials), (std::vector<std::string>{"In0", "In1"}));
    EXPECT_FALSE(m.machine->isMachineWorking);
    EXPECT_TRUE(m.outputFull->ActiveSelf()) << "a full output keeps the machine idle with its sign shown";

    // The player takes the parts away; the idle machine starts again at its next poll.
    PlayerStackController& stack = Player();
    Frames(1);
    Enter(stack.Owner(), m.output->Owner());
    // The enter comes before this watch begins, so its 72 frames cover the remaining pickups and
    // at least one poll of the idle machine. They end before a second item is taken, which leaves
    // In1 as the one name recorded.
    Watch after = Run(m, 1.2f);
    EXPECT_EQ(stack.Count(), 3);
    EXPECT_EQ(after.taken, (std::vector<std::string>{"In1"}));
    EXPECT_FALSE(m.outputFull->ActiveSelf());
}

TEST_F(MachineProcessing, OnePressEventMakesOnePartFromTheItemInThePress) {
    Machine m = MakeMachine(vec3(0.0f, 0.0f, 10.0f), SecondSectionItems::s_level1, 0.5f);
    m.machine->convertedMaterials = Inputs(1);
    SceneObject* raw = m.machine->convertedMaterials[0].Get();
    // The machine moves the item out of the list, so it is fetched beforehand. The raw pointer is
    // used while the item lives; the Ref turns false once it is destroyed and is what the last
    // checks read.
    const Ref<SceneObject> rawRef(raw);
    Frames(59);
    EXPECT_FALSE(m.machine->isMachineWorking) << "the first poll comes 1 s after create";
    Frames(1);
    EXPECT_TRUE(m.machine->isMachineWorking);
    EXPECT_EQ(m.machine->convertingItem.Get(), raw);
    EXPECT_TRUE(m.machine->convertedMaterials.empty());

    // Into the mouth in 0.3 s; then the belt runs, the press starts and the outline goes.
    Seconds(0.3f);
    EXPECT_EQ(raw->Position(), m.mouth->Position());
    EXPECT_EQ(m.belt->Stopper(), 1);
    EXPECT_TRUE(m.press->GetBool("isWalking"));
    EXPECT_TRUE(m.machine->particle1->IsPlaying());
    EXPECT_FALSE(raw->GetComponent<engine::Outline>()->IsEnabled());
    Frames(1);
    EXPECT_TRUE(m.press->IsInState("Press"));
    const float offsetAtStart = m.belt->offSet;
    Seconds(0.5f);
    EXPECT_EQ(raw->Position(), m.mouth->Position() + vec3(0.9f, 0.0f, 0.0f));
    EXPECT_FALSE(raw->GetChild(0)->GetComponent<engine::Renderer>()->IsEnabled())
        << "hidden after the slide in";
    EXPECT_GT(m.belt->offSet, offsetAtStart);
    EXPECT_EQ(PartsInWorld(), 0);

    // The 0.8 s clip raises its event once.
    Seconds(0.35f);
    // About 0.87 s have gone by since the press was seen walking (one frame, 0.5 s and 0.35 s),
    // just past the end of the 0.8 s clip.
    ASSERT_EQ(PartsInWorld(), 1);
    ASSERT_TRUE(m.machine->newBox);
    EXPECT_TRUE(m.machine->particle2->IsPlaying());
    // A second event for the same item (a clip that loops, a stray event) makes nothing more.
    m.press->Owner().GetComponent<AnimationsFunctionController>()->PressFinished();
    EXPECT_EQ(PartsInWorld(), 1);

    Seconds(0.5f);
    ASSERT_EQ(m.output->singleMaterial.size(), 1u) << "on the pile as soon as its slide out ends";
    EXPECT_EQ(m.output->singleMaterial[0].Get(), m.machine->newBox.Get());
    EXPECT_FALSE(m.machine->isMachineWorking);
    EXPECT_FALSE(m.press->GetBool("isWalking"));
    EXPECT_EQ(m.belt->Stopper(), 1) << "the belt runs until the part's last jump lands";
    Seconds(0.25f);
    EXPECT_EQ(m.belt->Stopper(), 0);
    const float stoppedAt = m.belt->offSet;
    EXPECT_EQ(m.machine->newBox->Position(), m.outputDrop->Position() - vec3(0.0f, 0.0f, 0.6f))
        << "the part sits on the output's first cell; the drop point moved on";
    EXPECT_EQ(m.belt->belt->materials[1]->mainTextureOffset, engine::vec2(stoppedAt, 0.0f))
        << "the belt's chosen material scrolls";
    EXPECT_EQ(m.belt->belt->materials[0]->mainTextureOffset, engine::vec2(0.0f));

    // 3.8 s and then 0.3 s more lie on either side of the 4 s wait. The item has been hidden since
    // its slide in, so the Ref, not its looks, tells whether it still exists.
    Seconds(3.8f);
    EXPECT_TRUE(rawRef) << "the raw item goes 4 s after its part landed";
    Seconds(0.3f);
    EXPECT_FALSE(rawRef);
    EXPECT_EQ(m.belt->offSet, stoppedAt);
    EXPECT_EQ(PartsInWorld(), 1);
}

TEST_F(MachineProcessing, AnIdleMachineWithoutInputLeavesItsOutputSignAlone) {
    Machine m = MakeMachine(vec3(0.0f, 0.0f, 10.0f), SecondSectionItems::s_level1);
    // Switched on by hand over an empty output: a poll that looked at the output would hide it.
    // With the input empty the sign stays on through the 3 s.
    m.outputFull->SetActive(true);
    Seconds(3.0f);
    EXPECT_TRUE(m.outputFull->ActiveSelf()) << "with nothing to take the output is never checked";
    EXPECT_FALSE(m.machine->isMachineWorking);

    m.machine->convertedMaterials = Inputs(1);
    Seconds(1.0f);
    EXPECT_TRUE(m.machine->isMachineWorking);
    EXPECT_FALSE(m.outputFull->ActiveSelf());
}

TEST_F(MachineProcessing, TakingAnItemIntoThePressHidesTheInputsFullSign) {
    PlayerStackController& stack = Player();
    Machine m = MakeMachine(vec3(0.0f, 0.0f, 10.0f), SecondSectionItems::s_level1);
    m.input->maxConvertedMaterial = 2;
    Frames(2);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(stack.AddItem(Item(SecondSectionItems::s_level1), 0.01f));
    Enter(stack.Owner(), m.input->Owner());
    // Both items must be in the pile before the machine's first poll at 1 s, which takes one away,
    // so this wait is kept to half a second.
    Seconds(0.5f);
    ASSERT_EQ(m.machine->convertedMaterials.size(), 2u);
    ASSERT_TRUE(m.inputFull->ActiveSelf());
    // The poll at 1 s takes an item and its way to the mouth lasts 0.3 s, so the sign goes at
    // about 1.3 s; by now more than 1.4 s have passed.
    Seconds(0.9f);
    EXPECT_TRUE(m.machine->isMachineWorking);
    EXPECT_FALSE(m.inputFull->ActiveSelf()) << "hidden once an item has gone into the machine";
    EXPECT_EQ(stack.Count(), 1) << "the run that found the pile full has ended";
}

TEST_F(MachineProcessing, TheOutputZoneHandsPartsToThePlayerNewestFirst) {
    struct Case {
        bool palet;
        const char* firstSlot;
    };
    for (const Case& c : {Case{false, "Back0"}, Case{true, "Palet0"}}) {
        SCOPED_TRACE(c.firstSlot);
        if (c.palet)
            world.Store().SetInt("PaletSistemi", 1);
        else
            world.Store().DeleteKey("PaletSistemi");
        PlayerStackController& stack = Player();
        Machine m = MakeMachine(vec3(0.0f, 0.0f, 10.0f), SecondSectionItems::s_level1);
        m.machine->SetEnabled(false);
        auto get = std::make_shared<EventScripts::GameAssets::GameEvents::VoidEvent>();
        m.output->getEvent = get;
        int gets = 0;
        get->AddListener(Callback<>(&gets, 1, [&gets] { ++gets; }));
        for (int i = 0; i < 3; ++i)
            m.output->singleMaterial.emplace_back(
                &Item(SecondSectionItems::s_level0, TagManager::NON_CONVERTABLE, "Out" + std::to_string(i)));
        Frames(2);
        // Teleport leaves the stepping to the loop below, so the first pickup falls inside it and
        // its frame gets recorded.
        Teleport(stack.Owner(), m.output->Owner().Position());
        std::vector<int> frames;
        for (int frame = 1; frame <= 60; ++frame) {
            // A frame is noted when the count changes, by whatever amount, so needing three
            // entries for three parts also rules out two arriving in one step.
            const int before = stack.Count();
            world.Step(kFrame);
            if (stack.Count() != before) frames.push_back(frame);
        }
        ASSERT_EQ(frames.size(), 3u);
        EXPECT_EQ(frames[1] - frames[0], 12) << "one part each progressTime (0.2 s)";
        EXPECT_EQ(frames[2] - frames[1], 12);
        EXPECT_EQ(Names(stack.stackedMaterials), (std::vector<std::string>{"Out2", "Out1", "Out0"}));
        EXPECT_EQ(stack.stackedMaterials[0]->Parent()->name, c.firstSlot);
        EXPECT_EQ(gets, 3);

        // A part finished while the player keeps standing there waits for the next enter.
        m.output->singleMaterial.emplace_back(
            &Item(SecondSectionItems::s_level0, TagManager::NON_CONVERTABLE, "Late"));
        Seconds(1.0f);
        EXPECT_EQ(stack.Count(), 3);
        Leave(stack.Owner());
        Enter(stack.Owner(), m.output->Owner());
        EXPECT_EQ(stack.Count(), 4);
        world.Destroy(stack.Owner());
        world.Destroy(m.machine->Owner());
        Frames(1);
    }
}

TEST_F(MachineProcessing, AFullStackTakesNoPartAndWorkersAreIgnored) {
    PlayerStackController& stack = Player();
    AIStakeController& worker = Worker(2);
    Machine m = MakeMachine(vec3(0.0f, 0.0f, 10.0f), SecondSectionItems::s_level1);
    m.machine->SetEnabled(false);
    m.output->singleMaterial.emplace_back(
        &Item(SecondSectionItems::s_level0, TagManager::NON_CONVERTABLE, "Out"));
    Frames(2);
    // A limit of 0 makes even an empty stack full, while the worker has room for two, so its going
    // without has nothing to do with capacity.
    stack.maxStackCount = 0;
    Enter(stack.Owner(), m.output->Owner());
    Enter(worker.Owner(), m.output->Owner());
    Seconds(0.5f);
    EXPECT_EQ(stack.Count(), 0);
    EXPECT_EQ(worker.Count(), 0);
    EXPECT_EQ(m.output->singleMaterial.size(), 1u);
}

// Entering again while a part is still jumping onto the stack starts a second chain beside the
// first: each landing asks for the next part, so two parts come every progressTime.
TEST_F(MachineProcessing, EnteringAgainDuringAJumpStartsASecondOutputChain) {
    PlayerStackController& stack = Player();
    Machine m = MakeMachine(vec3(0.0f, 0.0f, 10.0f), SecondSectionItems::s_level1);
    m.machine->SetEnabled(false);
    for (int i = 0; i < 6; ++i)
        m.output->singleMaterial.emplace_back(
            &Item(SecondSectionItems::s_level0, TagManager::NON_CONVERTABLE, "Out" + std::to_string(i)));
    Frames(2);
    Enter(stack.Owner(), m.output->Owner());
    // The part already counts as stacked while its jump is still running; that overlap is what
    // lets the next enter start another chain.
    ASSERT_EQ(stack.Count(), 1);
    Leave(stack.Owner()); // the jump in flight goes on
    Enter(stack.Owner(), m.output->Owner());
    ASSERT_EQ(stack.Count(), 2) << "the second chain's first part";
    Frames(18); // each chain's jump of 0.2 s (12 frames) has landed and asked for the next part
    // Two chains add one part each per jump: 2 on the stack, 4 after the first landings, 6 after
    // the next.
    EXPECT_EQ(stack.Count(), 4);
    Frames(12);
    EXPECT_EQ(stack.Count(), 6);
    EXPECT_TRUE(m.output->singleMaterial.empty());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(stack.stackedMaterials[static_cast<std::size_t>(i)]->Parent(), stack.Slot(i)) << "slot " << i;
}
