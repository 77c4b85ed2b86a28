/*
 * Tests on which frame a requested scene replaces the current one. The tests fill the scene list
 * with builder functions and load index 0 outside any step, which takes effect at once. They then
 * ask for another scene in the background, from a frame hook or from a create hook and, except in
 * the last test, step the world to see when the swap comes. Objects are looked up by name, so a
 * null result means that scene's object is gone.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"

using namespace engine;

namespace {
constexpr float kFrame = 1.0f / 60.0f;

// The name is captured by value because the builder runs later, when its scene is loaded, and the
// argument may be gone by then.
SceneBuilder MakesRoot(const std::string& name) {
    return [name](World& world, std::vector<std::string>&) {
        world.NewObjectUnderConstruction(name, nullptr);
        return true;
    };
}
}  // namespace

TEST(Scenes, BackgroundLoadFinishesOnALaterFrameAndKeepsSurvivors) {
    World world;
    world.scenes.SetList({{"loader", MakesRoot("Loader")}, {"game", MakesRoot("Game")}});
    world.scenes.LoadScene(0);
    ASSERT_NE(world.FindObject("Loader"), nullptr);
    SceneObject& keeper = world.CreateObject("Keeper");
    world.MarkSurvivesLoads(keeper);
    // Held as a Ref because the load frees this object while the test still asks about it.
    Ref<SceneObject> loader(world.FindObject("Loader"));

    std::vector<int> loaded;
    world.scenes.sceneLoaded.Connect([&](int index) { loaded.push_back(index); });
    auto load = world.scenes.LoadSceneInBackground(1);
    world.Step(kFrame);
    EXPECT_FALSE(load->isDone);
    EXPECT_TRUE(loader);
    world.Step(kFrame);
    EXPECT_TRUE(load->isDone);
    EXPECT_FALSE(loader) << "the loaded scene replaces the old one";
    EXPECT_NE(world.FindObject("Keeper"), nullptr);
    EXPECT_NE(world.FindObject("Game"), nullptr);
    EXPECT_EQ(world.scenes.ActiveIndex(), 1);
    EXPECT_EQ(loaded, (std::vector<int>{1}));
    EXPECT_TRUE(world.FindObject("Game")->ActiveInHierarchy());
}

TEST(Scenes, LoadDuringAFrameTakesEffectAtTheNextAndBadIndicesAreIgnored) {
    World world;
    world.scenes.SetList({{"a", MakesRoot("A")}, {"b", MakesRoot("B")}});
    world.scenes.LoadScene(0);
    world.log.enabled = false;
    // The list has two entries, so index 5 names none and the active index must stay 0.
    world.scenes.LoadScene(5);
    EXPECT_EQ(world.scenes.ActiveIndex(), 0);
    struct Loads : Component {
        void OnFrame() override { GetWorld().scenes.LoadScene(1); }
    };
    world.CreateObject("L").AddComponent<Loads>();
    world.Step(kFrame);
    EXPECT_NE(world.FindObject("A"), nullptr) << "never in the middle of a frame";
    world.Step(kFrame);
    EXPECT_EQ(world.FindObject("A"), nullptr);
    EXPECT_NE(world.FindObject("B"), nullptr);
    EXPECT_EQ(world.scenes.Count(), 2);
}

// A scene whose create hook asks for another scene (a boot scene loading the menu) gets it at the
// next frame, never while its own hooks still run.
TEST(Scenes, LoadAskedForWhileASceneIsBuiltWaitsForTheNextFrame) {
    struct Boot : Component {
        void OnCreate() override { GetWorld().scenes.LoadScene(1); }
    };
    World world;
    world.scenes.SetList({{"boot",
                           [](World& w, std::vector<std::string>&) {
                               w.NewObjectUnderConstruction("B", nullptr).AddComponent<Boot>();
                               return true;
                           }},
                          {"menu", MakesRoot("Menu")}});
    // B's OnCreate runs inside this call and asks for index 1, yet B must still be there when the
    // call returns.
    world.scenes.LoadScene(0);
    EXPECT_NE(world.FindObject("B"), nullptr);
    world.Step(kFrame);
    EXPECT_EQ(world.FindObject("B"), nullptr);
    EXPECT_NE(world.FindObject("Menu"), nullptr);
    EXPECT_EQ(world.scenes.ActiveIndex(), 1);
}

TEST(Scenes, ABackgroundLoadReplacedByAnotherRequestSaysItFailed) {
    World world;
    world.scenes.SetList({{"a", MakesRoot("A")}, {"b", MakesRoot("B")}});
    world.scenes.LoadScene(0);
    auto first = world.scenes.LoadSceneInBackground(1);
    world.scenes.LoadSceneInBackground(0);
    // No step runs in between, so the second request itself ends the first. isDone is set together
    // with failed, so isDone alone does not mean that the scene arrived.
    EXPECT_TRUE(first->isDone);
    EXPECT_TRUE(first->failed);
}
