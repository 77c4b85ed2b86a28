/*
 * Checks that `GameManager` sets the frame rate and log on start, and that a single instance lives
 * through scene loads. Two small scene builders stand in for the real scenes: the loader makes a
 * manager, the game scene makes none.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "game/core/GameManager.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

bool BuildLoader(World& world, std::vector<std::string>&) {
    world.NewObjectUnderConstruction("GameManager", nullptr).AddComponent<GameManager>();
    return true;
}

bool BuildGame(World& world, std::vector<std::string>&) {
    world.NewObjectUnderConstruction("Level", nullptr);
    return true;
}

} // namespace

TEST(GameManager, FixesTheFrameRateSwitchesTheLogOffAndSurvivesEveryLoad) {
    World world;
    // Starting values differ from the expected 0 and 60, so the checks below can't pass by
    // default.
    world.time.vSyncCount = 1;
    world.time.targetFrameRate = 30;
    world.scenes.SetList({{"loader", BuildLoader}, {"game", BuildGame}});
    world.scenes.LoadScene(0);
    GameManager* first = GameManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(world.time.vSyncCount, 0);
    EXPECT_EQ(world.time.targetFrameRate, 60);
    EXPECT_FALSE(world.log.enabled);

    world.scenes.LoadScene(1);
    world.Step(kFrame);
    EXPECT_EQ(GameManager::Instance(), first) << "kept across the load";
    EXPECT_NE(world.FindObject("GameManager"), nullptr);

    // The loader once more: its new copy removes itself and the first one stays.
    world.scenes.LoadScene(0);
    // Steps give the second copy time to be removed before the roots are counted.
    world.Step(kFrame);
    world.Step(kFrame);
    EXPECT_EQ(GameManager::Instance(), first);
    // Counting roots by name also catches a copy that is not the instance but was left in the
    // scene.
    int copies = 0;
    for (SceneObject* root : world.Roots())
        if (root->name == "GameManager") ++copies;
    EXPECT_EQ(copies, 1);
}
