/*
 * Checks `PoolSystem`, which builds inactive copies of a template for each tag and hands them out
 * again and again. Requests go round a queue per tag: a copy that was switched off is free, while
 * one found still active is dropped from the queue. If nothing is free, one more copy is made. The
 * first pool created becomes the static `instance` and must clear it when it goes. The last test
 * reads the same setup from a scene file.
 */
#include "game/core/PoolSystem.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/SceneFiles.h"
#include "game/GameTypes.h"
#include "tests/support/TempDir.h"

using engine::Ref;
using engine::SceneObject;

namespace {

class Pooling : public ::testing::Test {
protected:
    // A pool object whose pools are set before it is created (as a scene load does).
    PoolSystem& MakePool(std::vector<PoolSystem::Pool> pools, const char* name = "Pools") {
        SceneObject& o = world.CreateObject(name);
        // On an inactive object the component is not yet started, so `pools` can still be filled
        // in. Switching it on builds the copies; set later, the list would come too late.
        o.SetActive(false);
        auto& pool = o.AddComponent<PoolSystem>();
        pool.pools = std::move(pools);
        o.SetActive(true);
        return pool;
    }

    engine::World world;
    // The source of the copies in these tests, kept as a template and not as an object of the
    // scene.
    SceneObject& label = world.CreateTemplate("Label");
};

TEST_F(Pooling, BuildsInactiveCopiesUnderItsObjectAndBecomesTheInstance) {
    PoolSystem& pool =
        MakePool({{"moneyText", Ref<SceneObject>(label), 3}, {"leaderboard", Ref<SceneObject>(label), 2}});
    EXPECT_EQ(PoolSystem::instance.Get(), &pool);
    // Three copies for one tag and two for the other, side by side under the same object.
    EXPECT_EQ(pool.Owner().ChildCount(), 5);
    for (auto* child : pool.Owner().Children()) {
        EXPECT_FALSE(child->ActiveSelf());
        EXPECT_EQ(child->name, "Label");
        // A copy has to be an ordinary object, though its source is a template.
        EXPECT_FALSE(child->IsTemplate());
    }
    EXPECT_EQ(pool.poolDictionary.at("moneyText").size(), 3u);
    EXPECT_EQ(pool.poolDictionary.at("leaderboard").size(), 2u);

    PoolSystem& second = MakePool({{"other", Ref<SceneObject>(label), 1}}, "MorePools");
    EXPECT_EQ(PoolSystem::instance.Get(), &pool) << "a later pool does not replace the first";
    // The later pool still builds its own copies, even though it is not the instance.
    EXPECT_EQ(second.Owner().ChildCount(), 1);
}

TEST_F(Pooling, ObjectsReturnedBetweenRequestsComeRoundInOrder) {
    PoolSystem& pool = MakePool({{"moneyText", Ref<SceneObject>(label), 3}});
    // The list is copied because a request without a parent moves the object to the scene root,
    // which changes the children of the pool.
    const std::vector<SceneObject*> made(pool.Owner().Children().begin(), pool.Owner().Children().end());
    std::vector<SceneObject*> handed;
    for (int i = 0; i < 6; ++i) {
        SceneObject* o = pool.SpawnFromPool("moneyText", nullptr);
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->ActiveInHierarchy());
        handed.push_back(o);
        o->SetActive(false);  // its user is done with it
    }
    // Six requests on three copies make two full rounds in the same order, so a returned copy
    // waits behind the others.
    EXPECT_EQ(handed, (std::vector<SceneObject*>{made[0], made[1], made[2], made[0], made[1], made[2]}));
}

TEST_F(Pooling, AnObjectStillInUseIsDroppedForGood) {
    PoolSystem& pool = MakePool({{"moneyText", Ref<SceneObject>(label), 3}});
    SceneObject* kept = pool.SpawnFromPool("moneyText", nullptr);  // stays in use
    for (int i = 0; i < 2; ++i) pool.SpawnFromPool("moneyText", nullptr)->SetActive(false);

    // The two returned copies went to the back, so `kept` is at the front again. It is found
    // active and dropped, and the next copy is handed out, leaving 2 of 3 in the queue.
    SceneObject* next = pool.SpawnFromPool("moneyText", nullptr);
    EXPECT_NE(next, kept);
    EXPECT_EQ(pool.poolDictionary.at("moneyText").size(), 2u);

    kept->SetActive(false);
    next->SetActive(false);
    // Six requests go round the two remaining copies three times, so `kept` would turn up if
    // switching it off had put it back.
    for (int i = 0; i < 6; ++i) {
        SceneObject* o = pool.SpawnFromPool("moneyText", nullptr);
        EXPECT_NE(o, kept) << "request " << i;
        o->SetActive(false);
    }
}

TEST_F(Pooling, GrowsByOneCopyWhenNothingIsFree) {
    SceneObject& parent = world.CreateObject("Canvas");
    PoolSystem& pool = MakePool({{"vfx", Ref<SceneObject>(label), 2}});
    SceneObject* first = pool.SpawnFromPool("vfx", nullptr);
    SceneObject* second = pool.SpawnFromPool("vfx", nullptr);
    // Taken after both copies are in use, so that the growth alone changes the count.
    const std::size_t objectsBefore = world.ObjectCount();

    SceneObject* grown = pool.SpawnFromPool("vfx", &parent);
    ASSERT_NE(grown, nullptr);
    EXPECT_NE(grown, first);
    EXPECT_NE(grown, second);
    EXPECT_EQ(world.ObjectCount(), objectsBefore + 1) << "exactly one copy more";
    EXPECT_EQ(grown->name, "Label");
    EXPECT_EQ(grown->Parent(), &parent);
    EXPECT_TRUE(grown->ActiveInHierarchy());

    // The grown copy takes its turn like the others once it is back.
    grown->SetActive(false);
    // Both older copies were dropped when they were found in use, so the grown one is next in
    // line.
    EXPECT_EQ(pool.SpawnFromPool("vfx", nullptr), grown);
}

TEST_F(Pooling, HandsOutAtTheSceneRootOrUnderTheParentKeepingTheWorldPosition) {
    PoolSystem& pool = MakePool({{"moneyText", Ref<SceneObject>(label), 2}});
    // The copies already exist as children here and move along with the pool to x = 5.
    pool.Owner().SetPosition(glm::vec3(5, 0, 0));
    SceneObject* atRoot = pool.SpawnFromPool("moneyText", nullptr);
    EXPECT_EQ(atRoot->Parent(), nullptr);
    EXPECT_NE(std::find(world.Roots().begin(), world.Roots().end(), atRoot), world.Roots().end());
    EXPECT_EQ(atRoot->Position(), glm::vec3(5, 0, 0));

    SceneObject& parent = world.CreateObject("Row");
    parent.SetPosition(glm::vec3(1, 1, 1));
    SceneObject* underParent = pool.SpawnFromPool("moneyText", &parent);
    EXPECT_EQ(underParent->Parent(), &parent);
    // Under a parent at (1, 1, 1) the copy needs the local offset (4, -1, -1) to stay at (5, 0,
    // 0). That conversion can round, hence the small tolerance.
    EXPECT_NEAR(glm::length(underParent->Position() - glm::vec3(5, 0, 0)), 0.0f, 1e-5f);
}

TEST_F(Pooling, AnUnknownTagIsLoggedAndAnswersNothing) {
    std::vector<std::string> lines;
    // Replaces the log output by a list, so that the exact text can be compared.
    world.log.sink = [&](const std::string& line) { lines.push_back(line); };
    PoolSystem& pool = MakePool({{"moneyText", Ref<SceneObject>(label), 1}});
    EXPECT_EQ(pool.SpawnFromPool("confetti", nullptr), nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"Pool with tag confetti does not exist"});

    world.log.enabled = false;  // as the game runs
    EXPECT_EQ(pool.SpawnFromPool("confetti", nullptr), nullptr);
    // Still the one line from before: a silent log changes nothing about the null answer.
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(Pooling, TheInstanceIsClearedWhenItsComponentGoes) {
    // A pool without entries still becomes the instance.
    PoolSystem& pool = MakePool({});
    EXPECT_TRUE(PoolSystem::instance);
    world.Destroy(pool.Owner());
    world.Step(1.0f / 60.0f);
    // `instance` is static and outlives the world. As a later pool does not replace the first, a
    // value left behind would stand in the way of the next scene's pool.
    EXPECT_FALSE(PoolSystem::instance.IsAssigned());
}

TEST(PoolingData, PoolsLoadFromASceneFileAsRecords) {
    // The scene names `PoolSystem` as text, so the type must be registered before the file is
    // loaded.
    RegisterGameTypes();
    testing_support::TempDir dir;
    dir.Write("templates/label.json", R"({"name": "MoneyLabel"})");
    dir.Write("scenes/pool.json", R"({"objects": [{"name": "Pools", "components": [
        {"type": "PoolSystem", "pools": [
            {"tag": "moneyText", "prefab": "templates/label.json", "size": 2},
            {"tag": "leaderboard", "prefab": "templates/label.json", "size": 1}]}]}]})");
    engine::World world;
    world.Assets().SetDataRoot(dir.Path());
    world.scenes.SetList({{"pool", engine::JsonScene("scenes/pool.json")}});
    world.scenes.LoadScene(0);

    PoolSystem* pool = PoolSystem::instance.Get();
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->pools.size(), 2u);
    EXPECT_EQ(pool->pools[1].tag, "leaderboard");
    // 2 + 1 copies show that both records were read before the pool built them.
    EXPECT_EQ(pool->Owner().ChildCount(), 3);
    SceneObject* label = pool->SpawnFromPool("moneyText", nullptr);
    ASSERT_NE(label, nullptr);
    // The copy carries the name written inside the template file, not the file's own name.
    EXPECT_EQ(label->name, "MoneyLabel");
}

}  // namespace
