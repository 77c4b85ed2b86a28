/*
 * Checks how a machine's input zone takes items from the stack of whoever stands in it. The tests
 * fill a stack, put its owner into the zone, let time pass, and compare the names left in the
 * stack with those on the machine's pile. Entering starts a run over the matching items held at
 * that moment, from the top of the stack down, with a pause between drops; leaving ends it.
 * Players also raise two events for each drop and make the zone's sign swell, workers do neither.
 */
#include "game/core/Callback.h"
#include "game/core/VoidEvent.h"
#include "tests/game/production/ProductionFixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace production_test;

namespace {

// The listeners hold a reference to the counter, so it has to live until they are removed or no
// longer called.
struct Counter {
    int n = 0;
};

class MachineInput : public ProductionTest {
protected:
    MachineInput() { Hub(); }

    // The machine stays idle (its polling skipped) so that the input pile shows only the drops.
    Machine IdleMachine(SecondSectionItems level = SecondSectionItems::s_level1) {
        Machine m = MakeMachine(vec3(0.0f, 0.0f, 10.0f), level);
        m.machine->SetEnabled(false);
        return m;
    }
    // A template because player and worker stacks are separate types that share AddItem. The 0.01
    // s jump is shorter than a frame, so the items settle in their slots almost at once. A failed
    // assertion leaves only this helper, not the test that called it.
    template <class Stack> void Carry(Stack& stack, const std::vector<SceneObject*>& items) {
        for (SceneObject* item : items)
            ASSERT_TRUE(stack.AddItem(*item, 0.01f)) << item->name;
    }
    // Has the right tag but no item data, so it shows that the tag alone does not make an object
    // match.
    SceneObject& Loose(const std::string& name) {
        SceneObject& o = world.CreateObject(name);
        o.tag = TagManager::CONVERTABLE;
        return o;
    }
    // Dead references get a name of their own instead of being skipped, so a destroyed item shows
    // up in the comparison.
    static std::vector<std::string> Names(const std::vector<Ref<SceneObject>>& items) {
        std::vector<std::string> names;
        for (const auto& i : items)
            names.push_back(i ? i->name : "<dead>");
        return names;
    }
    // Watches both signals of a drop: the one shared by the whole game and the zone's own event,
    // which is replaced here by a fresh one.
    void Listen(Counter& stacked, Counter& added, Machine& m) {
        auto event = std::make_shared<EventScripts::GameAssets::GameEvents::VoidEvent>();
        m.input->addEvent = event;
        Events::MaterialStackedEvent.Add(Callback<>(&stacked, 1, [&stacked] { ++stacked.n; }));
        event->AddListener(Callback<>(&added, 1, [&added] { ++added.n; }));
    }
};

} // namespace

TEST_F(MachineInput, OnlyMatchingItemsFlyInTopFirstOneEvery012Seconds) {
    PlayerStackController& stack = Player();
    Machine m = IdleMachine();
    Frames(2);
    using S = SecondSectionItems;
    // Listed from the bottom of the stack to the top. Going down, C has the wrong level, Part the
    // wrong tag and NoItem no item data, so A2 is taken first and then A1.
    Carry(stack, {&Item(S::s_level1, TagManager::CONVERTABLE, "A1"),
                  &Item(S::s_level2, TagManager::CONVERTABLE, "B"), &Loose("NoItem"),
                  &Item(S::s_level1, TagManager::CONVERTABLE, "A2"),
                  &Item(S::s_level1, TagManager::NON_CONVERTABLE, "Part"),
                  &Item(S::s_level2, TagManager::CONVERTABLE, "C")});
    Counter stacked, added;
    Listen(stacked, added, m);
    // Read before the first drop, because the drop point moves on to the next free cell with each
    // item.
    const vec3 firstCell = m.inputDrop->Position();

    SceneObject& zone = m.input->Owner();
    // Placed without Enter, so that the loop below steps each frame itself and sees the one in
    // which the first drop happens.
    Teleport(stack.Owner(), zone.Position());
    std::vector<int> dropFrames;
    for (int frame = 1; frame <= 60; ++frame) {
        const std::size_t before = m.machine->convertedMaterials.size();
        world.Step(kFrame);
        if (m.machine->convertedMaterials.size() != before) dropFrames.push_back(frame);
    }
    ASSERT_EQ(dropFrames.size(), 2u);
    // 0.12 s are 7.2 frames, so the eighth frame is the first one late enough.
    EXPECT_EQ(dropFrames[1] - dropFrames[0], 8) << "0.12 s, the first 1/60 s frame at or past it";
    EXPECT_EQ(Names(m.machine->convertedMaterials), (std::vector<std::string>{"A2", "A1"}));
    EXPECT_EQ(Names(stack.stackedMaterials), (std::vector<std::string>{"B", "NoItem", "Part", "C"}));
    // The items left behind close the gaps: B moves from slot 1 to 0, NoItem from 2 to 1, Part
    // from 4 to 2 and C from 5 to 3. Each must also hang under the slot of its new index.
    for (std::size_t i = 0; i < stack.stackedMaterials.size(); ++i)
        EXPECT_EQ(stack.stackedMaterials[i]->Parent(), stack.stackTransform[i].Get())
            << "slot by index " << i;
    EXPECT_EQ(stacked.n, 2);
    EXPECT_EQ(added.n, 2);

    SceneObject* first = m.machine->convertedMaterials[0].Get();
    EXPECT_EQ(first->Parent(), nullptr) << "an item on the input pile belongs to no slot";
    EXPECT_EQ(first->Position(), firstCell) << "it landed on the pile's first cell";
    EXPECT_EQ(m.machine->convertedMaterials[1]->Position(), firstCell + vec3(0.0f, 0.0f, 0.6f))
        << "the next one on the second line";
    // Cell 1 lay 0.6 along z, cell 2 goes back to the first line and 0.6 along x: the pile fills
    // two lines before it moves on.
    EXPECT_EQ(m.inputDrop->Position(), firstCell + vec3(0.6f, 0.0f, 0.0f))
        << "the drop point waits on cell 2";
}

TEST_F(MachineInput, APileOneShortOfCapacityTakesExactlyOneAndShowsItsFullSign) {
    PlayerStackController& stack = Player();
    Machine m = IdleMachine();
    m.input->maxConvertedMaterial = 3;
    // Put straight into the list, past the zone, which leaves room for exactly one of the three
    // items carried.
    m.machine->convertedMaterials = {ItemRef(SecondSectionItems::s_level1, "Old0"),
                                     ItemRef(SecondSectionItems::s_level1, "Old1")};
    Frames(2);
    using S = SecondSectionItems;
    Carry(stack,
          {&Item(S::s_level1, TagManager::CONVERTABLE, "A"), &Item(S::s_level1, TagManager::CONVERTABLE, "B"),
           &Item(S::s_level1, TagManager::CONVERTABLE, "C")});
    Enter(stack.Owner(), m.input->Owner());
    EXPECT_FALSE(m.inputFull->ActiveSelf()) << "room for one: the sign stays hidden for the first drop";
    // Time for about eight drops, so only the full pile can have stopped the run after C, the top
    // item.
    Seconds(1.0f);
    EXPECT_EQ(Names(m.machine->convertedMaterials), (std::vector<std::string>{"Old0", "Old1", "C"}));
    EXPECT_EQ(Names(stack.stackedMaterials), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(m.inputFull->ActiveSelf()) << "the next item found the pile full";
    EXPECT_TRUE(m.input->CheckIsMax());
    EXPECT_EQ(m.input->maxConvertedMaterial, 3);
}

TEST_F(MachineInput, RunsEndAtOnceForEmptyOrUnmatchedStacks) {
    struct Case {
        const char* name;
        std::vector<SecondSectionItems> carried;
        int dropped;
    };
    using S = SecondSectionItems;
    const Case cases[] = {{"empty stack", {}, 0},
                          {"no matching item", {S::s_level2, S::s_level3}, 0},
                          {"everything matches", {S::s_level1, S::s_level1, S::s_level1}, 3}};
    // All cases share one fixture, so each round builds its own player and machine and removes
    // them at the end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerStackController& stack = Player();
        Machine m = IdleMachine();
        Frames(2);
        for (S level : c.carried)
            Carry(stack, {&Item(level)});
        Counter stacked, added;
        Listen(stacked, added, m);
        Enter(stack.Owner(), m.input->Owner());
        Seconds(1.0f);
        EXPECT_EQ(static_cast<int>(m.machine->convertedMaterials.size()), c.dropped);
        EXPECT_EQ(stack.Count(), static_cast<int>(c.carried.size()) - c.dropped);
        EXPECT_EQ(added.n, c.dropped);
        // Later pickups are not part of a run that has ended: only a new enter drops them.
        Carry(stack, {&Item(S::s_level1)});
        Seconds(0.5f);
        EXPECT_EQ(static_cast<int>(m.machine->convertedMaterials.size()), c.dropped);
        Leave(stack.Owner());
        // The new run drops its first item while entering, with no pause before it. In the third
        // case this takes the pile from 3 to 4.
        Enter(stack.Owner(), m.input->Owner());
        EXPECT_EQ(static_cast<int>(m.machine->convertedMaterials.size()), c.dropped + 1);
        world.Destroy(stack.Owner());
        world.Destroy(m.machine->Owner());
        // The counters belong to this round of the loop. Their listeners on the shared event must
        // go before they do, or a later drop would write to a dead counter.
        Events::Clear();
        Frames(1);
    }
}

TEST_F(MachineInput, LeavingStopsTheRunBeforeItsNextItemAndTheSignReturnsToItsSize) {
    PlayerStackController& stack = Player();
    Machine m = IdleMachine();
    Frames(2);
    for (int i = 0; i < 4; ++i)
        Carry(stack, {&Item(SecondSectionItems::s_level1)});
    const vec3 firstCell = m.inputDrop->Position();
    Enter(stack.Owner(), m.input->Owner());
    ASSERT_EQ(m.machine->convertedMaterials.size(), 1u);
    // Leaves within the pause after the first drop, so the second item was still waiting for its
    // turn.
    Leave(stack.Owner());
    EXPECT_FALSE(m.input->isInTrigger);
    // Long enough for the three remaining items, had the run continued, and for the jump of the
    // first to end.
    Seconds(1.0f);
    EXPECT_EQ(m.machine->convertedMaterials.size(), 1u) << "no item after the exit";
    EXPECT_EQ(stack.Count(), 3);
    EXPECT_EQ(m.machine->convertedMaterials[0]->Position(), firstCell)
        << "the item in flight finished its jump";
    EXPECT_EQ(m.inputSign->LocalScale(), vec3(2.0f)) << "the sign is back to its first scale";

    Enter(stack.Owner(), m.input->Owner());
    Seconds(0.25f);
    // The first scale is 2, so at this moment the sign measures 2.68.
    EXPECT_NEAR(m.inputSign->LocalScale().x, 2.0f * 1.34f, 1e-5f)
        << "the sign swells while the player stands in";
}

TEST_F(MachineInput, WorkersDropTooButRaiseNothing) {
    AIStakeController& worker = Worker(2);
    Machine m = IdleMachine();
    Frames(2);
    // Both items match and W1 lies on top, so it arrives first, just as from a player's stack.
    Carry(worker, {&Item(SecondSectionItems::s_level1, TagManager::CONVERTABLE, "W0"),
                   &Item(SecondSectionItems::s_level1, TagManager::CONVERTABLE, "W1")});
    Counter stacked, added;
    Listen(stacked, added, m);
    Enter(worker.Owner(), m.input->Owner());
    EXPECT_TRUE(m.input->isInTriggerAI);
    EXPECT_FALSE(m.input->isInTrigger);
    // Two drops need only one pause of 0.12 s, so both are down and any event they raised would
    // have been counted.
    Seconds(0.5f);
    EXPECT_EQ(Names(m.machine->convertedMaterials), (std::vector<std::string>{"W1", "W0"}));
    EXPECT_EQ(worker.Count(), 0);
    EXPECT_EQ(stacked.n, 0);
    EXPECT_EQ(added.n, 0);
    EXPECT_EQ(m.inputSign->LocalScale(), vec3(2.0f)) << "the sign answers the player only";
    Leave(worker.Owner());
    EXPECT_FALSE(m.input->isInTriggerAI);
}

TEST_F(MachineInput, AnItemThatLeftTheStackDuringARunIsNotTaken) {
    PlayerStackController& stack = Player();
    Machine m = IdleMachine();
    Frames(2);
    using S = SecondSectionItems;
    SceneObject& kept = Item(S::s_level1, TagManager::CONVERTABLE, "Kept");
    SceneObject& gone = Item(S::s_level1, TagManager::CONVERTABLE, "Gone");
    // Gone lies below Top, which makes it the second item of the run and the one still due when it
    // is taken away.
    Carry(stack, {&gone, &Item(S::s_level1, TagManager::CONVERTABLE, "Top")});
    Enter(stack.Owner(), m.input->Owner());
    ASSERT_EQ(Names(m.machine->convertedMaterials), (std::vector<std::string>{"Top"}));
    // Between two drops another station (a car, the bin) takes the next item of the run.
    SceneObject& car = world.CreateObject("Car");
    // Giving the item to the car removes it from the stack while the run still has it on its list.
    // The run has to notice this when its turn comes.
    ASSERT_TRUE(stack.TakeItem(gone, &car));
    // Kept would match as well, but it was not in the stack when the run began, so it must not
    // take the place of the missing item.
    Carry(stack, {&kept});
    Seconds(1.0f);
    EXPECT_EQ(Names(m.machine->convertedMaterials), (std::vector<std::string>{"Top"}));
    EXPECT_EQ(gone.Parent(), &car) << "the item stays where it went";
    EXPECT_EQ(Names(stack.stackedMaterials), (std::vector<std::string>{"Kept"})) << "a later pickup waits";
}
