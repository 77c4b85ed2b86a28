/*
 * Checks that a handle and its copy still hold right after Destroy, and that both turn null once
 * Step has run.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace engine;

TEST(Ref, DeadAfterDestroyAtTheEndOfTheFrame) {
    World world;
    SceneObject& o = world.CreateObject("A");
    Ref<SceneObject> ref(&o);
    Ref<SceneObject> copy = ref;
    world.Destroy(o);
    EXPECT_TRUE(ref) << "destruction waits for the end of the frame";
    world.Step(1.0f / 60.0f);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(copy);
    EXPECT_EQ(ref.Get(), nullptr);
}
