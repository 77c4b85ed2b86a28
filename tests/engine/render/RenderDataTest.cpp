/*
 * Exercises the plain data kept by mesh, line, sway chain and haptics code, with nothing drawn and
 * no device present. The fixture registers the engine types and gives each test its own World.
 * Components are made on named objects and then read back through their public calls. The shared
 * theme is bad input: indices past the end, negative counts, duplicates and destroyed objects must
 * leave the data in a defined state.
 */
#include "engine/core/World.h"
#include "engine/data/EngineTypes.h"
#include "engine/physics/Collider.h"
#include "engine/render/Haptics.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/SkinnedMesh.h"
#include "engine/render/SwayChain.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct RenderDataTest : ::testing::Test {
    World world;
    RenderDataTest() { RegisterEngineTypes(); }
};

} // namespace

TEST_F(RenderDataTest, BlendShapeWeightsByIndexIgnoreIndicesPastTheEnd) {
    auto& door = world.CreateObject("Door").AddComponent<SkinnedMesh>();
    door.blendShapeWeights = {0, 0};
    door.SetBlendShapeWeight(0, 55);
    door.SetBlendShapeWeight(2, 10);
    // Writes at 2 and -1 miss a list of two weights. They neither grow it nor touch a neighbour,
    // and reading index 2 answers 0.
    door.SetBlendShapeWeight(-1, 10);
    EXPECT_FLOAT_EQ(door.GetBlendShapeWeight(0), 55);
    EXPECT_FLOAT_EQ(door.GetBlendShapeWeight(1), 0);
    EXPECT_FLOAT_EQ(door.GetBlendShapeWeight(2), 0);
    EXPECT_EQ(door.BlendShapeCount(), 2);
}

TEST_F(RenderDataTest, LinePointsBySlot) {
    auto& line = world.CreateObject("Guide").AddComponent<LineRenderer>();
    line.SetPositionCount(2);
    line.SetPosition(0, vec3(1, 0.1f, 2));
    line.SetPosition(1, vec3(3, 0.1f, 4));
    // Slot 2 is one past the last, so this point is dropped. Only SetPositionCount changes the
    // size, and it takes -3 as 0.
    line.SetPosition(2, vec3(9));
    EXPECT_EQ(line.PositionCount(), 2);
    EXPECT_EQ(line.GetPosition(1), vec3(3, 0.1f, 4));
    EXPECT_EQ(line.GetPosition(5), vec3(0));
    line.SetPositionCount(-3);
    EXPECT_EQ(line.PositionCount(), 0);
}

TEST_F(RenderDataTest, SwayChainKeepsItsExtraCollidersInOrder) {
    auto& chain = world.CreateObject("Rail").AddComponent<SwayChain>();
    auto& first = world.CreateObject("Car1").AddComponent<BoxCollider>();
    auto& second = world.CreateObject("Car2").AddComponent<BoxCollider>();
    chain.AddCollider(first);
    chain.AddCollider(second);
    chain.AddCollider(first); // already listed
    ASSERT_EQ(chain.ColliderCount(), 2);
    EXPECT_EQ(chain.colliders[1].Get(), &second);
    chain.RemoveCollider(first);
    EXPECT_FALSE(chain.HasCollider(first));
    EXPECT_TRUE(chain.HasCollider(second));
    // The first collider is already off the list, so the RemoveCollider below matches nothing. The
    // count can only fall from 1 to 0 by dropping the entry of the destroyed one.
    world.Destroy(second.Owner());
    world.Step(1.0f / 60.0f);
    chain.RemoveCollider(first); // also sweeps out the collider that is gone
    EXPECT_EQ(chain.ColliderCount(), 0);
}

TEST_F(RenderDataTest, HapticPulsesAreCountedPerWorldAndQueuedForTheDevice) {
    Haptics& h = Haptics::Of(world);
    EXPECT_EQ(&Haptics::Of(world), &h);
    h.Pulse(10);
    h.Pulse(5);
    // A negative duration still counts as a pulse but is held as 0, both as the last duration and
    // in the queue.
    h.Pulse(-3);
    EXPECT_EQ(h.PulseCount(), 3);
    EXPECT_EQ(h.LastDuration(), 0);
    EXPECT_EQ(h.TakePending(), (std::vector<int>{10, 5, 0}));
    EXPECT_TRUE(h.TakePending().empty());

    World other;
    EXPECT_NE(&Haptics::Of(other), &h);
    EXPECT_EQ(Haptics::Of(other).PulseCount(), 0);

    for (int i = 0; i < 100; ++i)
        h.Pulse(i);
    // The queue was emptied above, so it holds only pulses from this loop. The oldest give way
    // once kMaxPending is reached, which leaves 99 at the back.
    const auto pending = h.TakePending();
    ASSERT_EQ(pending.size(), Haptics::kMaxPending);
    EXPECT_EQ(pending.back(), 99); // the latest are kept
}
