/*
 * Checks a trigger zone that fires its actions once and remembers this in the store under its
 * object's name. ZoneRig leaves the zone switched off so that each test can set a prerequisite or
 * a saved record before waking it. Entering is done by calling OnTriggerEnter directly, without
 * moving colliders through the physics.
 */
#include "engine/physics/Collider.h"
#include "game/extras/TutorialController.h"
#include "tests/game/extras/ExtrasTestSupport.h"

#include <gtest/gtest.h>

using engine::SceneObject;
using namespace extras_test;

namespace {

struct ZoneRig {
    engine::World world;
    SceneObject& zoneObject = world.CreateObject("Traning2");
    SceneObject& player = world.CreateObject("Player");
    SceneObject& worker = world.CreateObject("Worker");
    CallCounter& shown = zoneObject.AddComponent<CallCounter>();
    CallCounter& already = player.AddComponent<CallCounter>();
    TutorialController* zone = nullptr;

    ZoneRig() {
        player.tag = "Player";
        worker.tag = "AI";
        player.AddComponent<engine::BoxCollider>();
        worker.AddComponent<engine::BoxCollider>();
        // The two call lists are wired while the zone is off, and the test itself switches it on.
        zoneObject.SetActive(false);
        zone = &zoneObject.AddComponent<TutorialController>();
        zone->a = CountingCalls(shown);
        zone->ifAlreadyBought = CountingCalls(already);
    }
    void Enter(SceneObject& who) { zone->OnTriggerEnter(*who.GetComponent<engine::Collider>()); }
};

} // namespace

TEST(OneShotZone, ThePlayerFiresItOnceAndItIsRemembered) {
    ZoneRig rig;
    rig.zoneObject.SetActive(true);
    rig.world.Step(kFrame);
    EXPECT_EQ(rig.already.calls, 0);
    rig.Enter(rig.player);
    EXPECT_EQ(rig.shown.calls, 1);
    EXPECT_EQ(rig.world.Store().GetInt("Traning2", -1), 0);
    rig.Enter(rig.player);
    EXPECT_EQ(rig.shown.calls, 1) << "fired once";
}

TEST(OneShotZone, WaitsForItsPrerequisite) {
    ZoneRig rig;
    rig.zone->isBionceki = true;
    rig.zone->biOnceki = "Traning1";
    rig.zoneObject.SetActive(true);
    rig.Enter(rig.player);
    EXPECT_EQ(rig.shown.calls, 0);
    EXPECT_FALSE(rig.world.Store().HasKey("Traning2")) << "nothing saved before the prerequisite";

    // The saved value is 0, so it is the presence of the key that meets the prerequisite. The
    // earlier entry did not use the zone up, and a second one fires it.
    rig.world.Store().SetInt("Traning1", 0);
    rig.Enter(rig.player);
    EXPECT_EQ(rig.shown.calls, 1);
    EXPECT_TRUE(rig.world.Store().HasKey("Traning2"));
}

// The worker's entry saves the key without running the actions, which is enough to stop the
// player's later entry.
TEST(OneShotZone, AnyoneElseUsesItUpWithoutShowingIt) {
    ZoneRig rig;
    rig.zoneObject.SetActive(true);
    rig.Enter(rig.worker);
    EXPECT_EQ(rig.shown.calls, 0);
    EXPECT_TRUE(rig.world.Store().HasKey("Traning2"));
    rig.Enter(rig.player);
    EXPECT_EQ(rig.shown.calls, 0) << "already used up";
}

TEST(OneShotZone, ALaterRunRunsItsAlreadyFiredActionsOnItsFirstFrame) {
    ZoneRig rig;
    // Saved before the zone wakes, as an earlier run would have left it.
    rig.world.Store().SetInt("Traning2", 0);
    rig.zoneObject.SetActive(true);
    rig.world.Step(kFrame);
    EXPECT_EQ(rig.already.calls, 1);
    rig.world.Step(kFrame);
    EXPECT_EQ(rig.already.calls, 1);
}
