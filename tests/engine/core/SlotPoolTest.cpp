#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/SlotPool.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

}  // namespace

// Slots are aligned, never overlap, and a freed slot can be handed out again: over several
// blocks, with frees and allocations interleaved, no two live slots share a byte.
TEST(SlotPool, HandsOutAlignedSlotsThatNeverOverlap) {
    constexpr std::size_t kSize = 200;
    SlotPool pool(kSize, 64, 4);
    std::vector<void*> live;
    for (int i = 0; i < 10; ++i) live.push_back(pool.Allocate());
    for (int i = 0; i < 10; i += 3) {
        pool.Free(live[static_cast<std::size_t>(i)]);
        live[static_cast<std::size_t>(i)] = pool.Allocate();
    }
    for (int i = 0; i < 5; ++i) live.push_back(pool.Allocate());
    std::set<std::uintptr_t> starts;
    for (void* p : live) {
        EXPECT_EQ(Address(p) % 64, 0u);
        starts.insert(Address(p));
    }
    ASSERT_EQ(starts.size(), live.size());
    for (auto it = starts.begin(); std::next(it) != starts.end(); ++it) EXPECT_GE(*std::next(it) - *it, kSize);
    for (void* p : live) pool.Free(p);
}

// What a position write touches lies in the object's first cache line, which the passes that
// write many objects fetch ahead (the object's address, aligned to a line).
TEST(SlotPool, SceneObjectsKeepWhatAWriteTouchesInTheirFirstCacheLine) {
    World world;
    SceneObject& parent = world.CreateObject("Parent");
    for (int i = 0; i < 3; ++i) {
        SceneObject& o = world.CreateObject("Item", &parent);
        const std::uintptr_t base = Address(&o);
        EXPECT_EQ(base % 64, 0u);
        const std::uintptr_t position = Address(&o.LocalPosition());
        EXPECT_GE(position, base);
        EXPECT_LE(position + sizeof(vec3), base + 64);
        const std::uintptr_t children = Address(&o.Children());
        EXPECT_LE(children + sizeof(o.Children()), base + 64);
    }
}
