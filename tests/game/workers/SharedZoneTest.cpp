// Two workers at one station: each keeps its own presence and its own run, so one leaving never
// ends the other's pickup or drop.
#include "tests/game/production/ProductionFixture.h"

#include <string>
#include <vector>

using namespace production_test;

namespace {

// Both stations under test keep a list or flag of the workers inside, so the tests need two
// workers overlapping in one zone, which Into makes possible.
class SharedZone : public ProductionTest {
protected:
    SharedZone() { Hub(); }

    // The prefix keeps item names apart between workers, such as F0 to F2 and S0 to S2. A failed
    // ASSERT_TRUE leaves only this helper, not the calling test.
    template <class Stack> void Carry(Stack& stack, int n, const std::string& prefix) {
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE(stack.AddItem(
                Item(SecondSectionItems::s_level1, TagManager::CONVERTABLE, prefix + std::to_string(i)),
                0.01f));
    }
    // Puts a worker into a zone without waiting for the physics step that reports it.
    void Into(AIStakeController& w, SceneObject& zone) { Teleport(w.Owner(), zone.Position()); }
};

} // namespace

TEST_F(SharedZone, AWorkerLeavingTheInputZoneDoesNotEndAnotherWorkersDrop) {
    Machine m = MakeMachine(vec3(0.0f, 0.0f, 10.0f), SecondSectionItems::s_level1);
    // With the machine switched off, nothing is taken from convertedMaterials, so its size counts
    // every drop.
    m.machine->SetEnabled(false);
    AIStakeController& first = Worker(3, "First");
    AIStakeController& second = Worker(3, "Second");
    Frames(2);
    Carry(first, 3, "F");
    Carry(second, 3, "S");
    SceneObject& zone = m.input->Owner();

    // The entries are one step apart, so the two drop runs overlap without being in step.
    Into(first, zone);
    NextStep();
    Into(second, zone);
    NextStep();
    ASSERT_TRUE(m.input->isInTriggerAI);
    // The first leaves while both are still dropping, one item every 0.12 s each.
    Leave(first.Owner());
    EXPECT_TRUE(m.input->isInTriggerAI) << "the second still stands in the zone";
    // Must be above zero, or the first worker's run would already be complete and its leaving
    // would prove nothing.
    const int firstKept = first.Count();
    EXPECT_GT(firstKept, 0) << "the first left before its run was over";
    // Ample for the second worker: three drops at 0.12 s take about 0.36 s.
    Seconds(1.0f);
    EXPECT_EQ(second.Count(), 0) << "the second's run went on to its last item";
    EXPECT_EQ(first.Count(), firstKept) << "a worker's run ends when it leaves";
    // Three from the second plus 3 - firstKept from the first. If the first left with 2, that is 3
    // + 1 = 4, the same as 6 - 2.
    EXPECT_EQ(m.machine->convertedMaterials.size(), static_cast<std::size_t>(6 - firstKept));

    Leave(second.Owner());
    // The flag covers the zone as a whole and clears only with the last worker gone.
    EXPECT_FALSE(m.input->isInTriggerAI);
    // Coming back, the first gives up what it still carries.
    Enter(first.Owner(), zone);
    Seconds(1.0f);
    EXPECT_EQ(first.Count(), 0);
    EXPECT_EQ(m.machine->convertedMaterials.size(), 6u);
}

TEST_F(SharedZone, TwoWorkersAtOnePlaceEachGetTheirOwnItemsAndOneLeavingStopsNeither) {
    std::vector<Ref<SceneObject>> pile;
    // Eight items exceed the 2 + 4 the workers can hold, so neither stops for lack of material and
    // two remain at the end.
    for (int i = 0; i < 8; ++i)
        pile.push_back(ItemRef(SecondSectionItems::s_level1, "Raw" + std::to_string(i)));
    Place p = MaterialPlace(vec3(0.0f), 0, 0.1f, pile);
    AIStakeController& first = Worker(2, "First");
    AIStakeController& second = Worker(4, "Second");
    Frames(2);
    // No step runs between the two moves, so the place meets both workers together.
    Into(first, p.place->Owner());
    Into(second, p.place->Owner());
    Seconds(0.5f);
    ASSERT_EQ(first.Count(), 2);
    Leave(first.Owner());
    EXPECT_TRUE(p.place->isInTriggerAI) << "the second still stands in the place";
    Seconds(0.5f);
    EXPECT_EQ(second.Count(), 4);
    EXPECT_EQ(p.place->singleMaterial.size(), 2u);
    // Every item is on exactly one worker, on that worker's own slot.
    for (AIStakeController* w : {&first, &second})
        for (std::size_t i = 0; i < w->stackedMaterials.size(); ++i) {
            // Item i belongs on slot i. Parent and world position are both checked, since the
            // right parent alone would not show that the item has reached its slot.
            SceneObject* item = w->stackedMaterials[i].Get();
            ASSERT_TRUE(item);
            EXPECT_EQ(item->Parent(), w->stackTransform[i].Get()) << item->name;
            EXPECT_LT(glm::distance(item->Position(), w->stackTransform[i]->Position()), 1e-3f) << item->name;
            for (const auto& kept : p.place->singleMaterial)
                EXPECT_NE(kept.Get(), item);
        }
    for (const auto& a : first.stackedMaterials)
        for (const auto& b : second.stackedMaterials)
            EXPECT_NE(a.Get(), b.Get());
}

TEST_F(SharedZone, AZoneSwitchedOffForgetsItsWorkersAndMeetsThemAgainWhenBack) {
    Machine m = MakeMachine(vec3(0.0f, 0.0f, 10.0f), SecondSectionItems::s_level1);
    m.machine->SetEnabled(false);
    AIStakeController& stays = Worker(1, "Stays");
    AIStakeController& goes = Worker(1, "Goes");
    Frames(2);
    SceneObject& zone = m.input->Owner();
    Into(stays, zone);
    Into(goes, zone);
    NextStep();
    ASSERT_EQ(m.input->workersInTrigger.size(), 2u);

    // The zone is off while one worker moves out, so a list kept across the switch would still
    // name that worker afterwards.
    zone.SetActive(false);
    Teleport(goes.Owner(), kAway); // leaves unheard
    NextStep();
    EXPECT_TRUE(m.input->workersInTrigger.empty());
    EXPECT_FALSE(m.input->isInTriggerAI);
    zone.SetActive(true);
    NextStep();
    ASSERT_EQ(m.input->workersInTrigger.size(), 1u) << "only the one still standing there";
    EXPECT_EQ(m.input->workersInTrigger[0].worker.Get(), &stays.Owner());
    // The item arrives while the worker already stands inside, so leaving and entering again gives
    // it a fresh visit to drop on. No further wait follows: its single item must be gone once
    // Enter returns.
    Carry(stays, 1, "Late");
    Leave(stays.Owner());
    Enter(stays.Owner(), zone);
    EXPECT_EQ(stays.Count(), 0) << "a new visit drops as the first did";
    EXPECT_EQ(m.machine->convertedMaterials.size(), 1u);
}
