// Every hand-over of an item between owners, taken at its worst moment: while the old owner's
// tween still moves the item. The item must end where its new owner keeps it (checked by world
// position, not only by which list holds it), and the old owner's own completion work still runs.
#include "tests/game/production/ProductionFixture.h"

#include <glm/geometric.hpp>

using namespace production_test;

namespace {

constexpr float kNear = 1e-3f;

class HandOver : public ProductionTest {
protected:
    HandOver() { Hub(); }

    static float Distance(const SceneObject& a, const vec3& b) { return glm::length(a.Position() - b); }

    // Runs the machine until its part has just been put on the output pile (its landing jump
    // starting), and answers the raw item it was made from.
    Ref<SceneObject> UntilPartLeavesForThePile(Machine& m) {
        const Ref<SceneObject> raw = m.machine->convertedMaterials.back();
        for (int frame = 0; frame < 600 && m.output->singleMaterial.empty(); ++frame)
            world.Step(kFrame);
        EXPECT_EQ(m.output->singleMaterial.size(), 1u);
        return raw;
    }
};

} // namespace

// The press's part jumps 0.2 s onto the output pile; the shipped output zone hands a part over in
// 0.15 s. Taken two frames into the landing, the part must ride on the stack, and the landing's
// own work (the belt stops, the raw item goes 4 s later) must still happen.
TEST_F(HandOver, PartTakenDuringItsLandingOnTheOutputPileRidesOnTheStack) {
    Machine m = MakeMachine(vec3(0.0f, 0.0f, 10.0f), SecondSectionItems::s_level1, 0.3f);
    m.output->progressTime = 0.15f;
    m.machine->convertedMaterials.push_back(ItemRef(SecondSectionItems::s_level1));
    PlayerStackController& stack = Player();
    const Ref<SceneObject> raw = UntilPartLeavesForThePile(m);
    const Ref<SceneObject> part = m.output->singleMaterial.back();
    ASSERT_TRUE(part && raw);
    EXPECT_EQ(m.belt->Stopper(), 1) << "the belt runs until the part has landed";

    Enter(stack.Owner(), m.output->Owner());
    ASSERT_EQ(stack.Count(), 1);
    ASSERT_EQ(stack.stackedMaterials[0].Get(), part.Get());
    EXPECT_TRUE(m.output->singleMaterial.empty());
    EXPECT_EQ(m.belt->Stopper(), 0) << "the landing's work ran when the part changed hands";

    Seconds(1.0f);
    EXPECT_EQ(part->Parent(), stack.Slot(0));
    EXPECT_LT(Distance(*part, stack.Slot(0)->Position()), kNear) << "the part sits in its slot, not on the pile";
    Leave(stack.Owner());
    EXPECT_LT(Distance(*part, stack.Slot(0)->Position()), kNear) << "and goes where the player goes";
    Seconds(3.2f);
    EXPECT_FALSE(raw) << "the raw item is gone 4 s after its part landed";
}

// A block picked up from the material place jumps 0.2 s into its slot; the input zone takes it at
// once and throws it onto the input pile in 0.1 s. It must stay on the pile, not follow the
// stack's jump to the origin of a slot it no longer has.
TEST_F(HandOver, BlockTakenDuringItsJumpIntoTheStackLandsOnTheInputPile) {
    Machine m = MakeMachine(vec3(0.0f, 0.0f, 10.0f), SecondSectionItems::s_level1);
    m.machine->SetEnabled(false); // the pile stays as the drops leave it
    // A pile as large as a delivery: the truck stays home.
    Place p = MaterialPlace(vec3(-10.0f, 0.0f, 0.0f), 1, 5.0f, {ItemRef(SecondSectionItems::s_level1)});
    PlayerStackController& stack = Player();
    Frames(1);
    const vec3 cell0 = m.inputDrop->Position();
    const Ref<SceneObject> block = p.place->singleMaterial.back();

    Enter(stack.Owner(), p.place->Owner());
    ASSERT_EQ(stack.Count(), 1);
    Enter(stack.Owner(), m.input->Owner());
    ASSERT_EQ(stack.Count(), 0);
    ASSERT_EQ(m.machine->convertedMaterials.size(), 1u);

    Seconds(0.5f);
    EXPECT_EQ(block->Parent(), nullptr);
    EXPECT_LT(Distance(*block, cell0), kNear) << "on the input pile's first cell";
}

// A worker's stack hands over the same way.
TEST_F(HandOver, BlockTakenDuringItsJumpIntoAWorkersStackLandsOnTheInputPile) {
    Machine m = MakeMachine(vec3(0.0f, 0.0f, 10.0f), SecondSectionItems::s_level1);
    m.machine->SetEnabled(false);
    Place p = MaterialPlace(vec3(-10.0f, 0.0f, 0.0f), 1, 5.0f, {ItemRef(SecondSectionItems::s_level1)});
    AIStakeController& worker = Worker();
    Frames(1);
    const vec3 cell0 = m.inputDrop->Position();
    const Ref<SceneObject> block = p.place->singleMaterial.back();

    Enter(worker.Owner(), p.place->Owner());
    ASSERT_EQ(worker.Count(), 1);
    Enter(worker.Owner(), m.input->Owner());
    ASSERT_EQ(worker.Count(), 0);
    ASSERT_EQ(m.machine->convertedMaterials.size(), 1u);

    Seconds(0.5f);
    EXPECT_EQ(block->Parent(), nullptr);
    EXPECT_LT(Distance(*block, cell0), kNear) << "on the input pile's first cell";
}

// The same for the bin: an item still jumping into its slot when the bin throws it lands in the
// bin and is destroyed there.
TEST_F(HandOver, ItemThrownDuringItsJumpIntoTheStackLandsInTheBin) {
    SceneObject& bin = world.NewObjectUnderConstruction("Trash", nullptr);
    bin.SetPosition(vec3(0.0f, 0.0f, -10.0f));
    Zone(bin);
    auto& can = bin.AddComponent<TrashCanController>();
    SceneObject& inside = world.NewObjectUnderConstruction("Inside", &bin);
    inside.SetLocalPosition(vec3(0.0f, 0.5f, 0.0f));
    can.trashPos = &inside;
    world.FinishConstruction(bin);
    PlayerStackController& stack = Player();
    Frames(1);
    Teleport(stack.Owner(), bin.Position());
    SceneObject& item = Item(SecondSectionItems::s_level1);
    const Ref<SceneObject> ref(&item);
    // A slow jump home, so that it is still running when the bin's own jump has ended.
    ASSERT_TRUE(stack.AddItem(item, 0.6f));
    can._time = can._waitTime; // the next physics step throws
    NextStep();
    ASSERT_EQ(stack.Count(), 0);

    Frames(16); // the 0.25 s throw has ended; the item goes at 0.3 s
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->Parent(), nullptr);
    EXPECT_LT(Distance(*ref, inside.Position()), kNear) << "in the bin";
    Seconds(0.5f);
    EXPECT_FALSE(ref);
}
