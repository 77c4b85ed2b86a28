/*
 * Checks that a door opens for customers and closes behind them, by watching one blend shape
 * weight go between 0 and 55. Walkers are placed inside or outside the door's trigger volume,
 * physics steps report the contact, and WallOpener starts a routine that moves the weight. Its
 * openings and closings counters tell how many routines are running at that moment. Most tests use
 * the hand-built DoorRig; the last one loads the door template from the data folder and also
 * checks the leaf that turns with the bend.
 */
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/WorldDump.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MovingBody.h"
#include "engine/render/SkinnedMesh.h"
#include "game/GameTypes.h"
#include "game/presentation/WallOpener.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using engine::SceneObject;
using engine::vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A door with its trigger volume at the origin, and walkers that the physics world sees move.
struct DoorRig {
    engine::World world;
    // Members are initialised in the order they are declared, so the world has to stay above the
    // door, and the door above its mesh.
    SceneObject& door = world.CreateObject("Door");
    engine::SkinnedMesh& mesh = door.AddComponent<engine::SkinnedMesh>();
    WallOpener* opener = nullptr;

    DoorRig() {
        world.log.enabled = false;
        // Gives the mesh its shape 0 at rest, the one that Weight() reads.
        mesh.blendShapeWeights = {0.0f};
        auto& volume = door.AddComponent<engine::BoxCollider>();
        volume.isTrigger = true;
        // Two units wide, so it reaches 1 from the door. A walker's box reaches 0.25 from its
        // centre: at x = 6 or -6 it is well clear, at 0 it is inside.
        volume.size = vec3(2.0f);
        opener = &door.AddComponent<WallOpener>();
        Frames(1);
    }

    // The tag doubles as the object's name. Walkers start outside the volume, so that creating one
    // causes no contact and the test decides when it enters.
    SceneObject& Walker(const char* tag) {
        SceneObject& o = world.CreateObject(tag);
        o.tag = tag;
        o.SetPosition(vec3(-6.0f, 0.0f, 0.0f));
        o.AddComponent<engine::MovingBody>();
        o.AddComponent<engine::BoxCollider>().size = vec3(0.5f);
        return o;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
    // Steps until the door's weight stops changing; answers how many frames that took.
    int FramesUntilStill() {
        int frames = 0;
        float last = Weight();
        // Stillness needs five equal frames in a row, which also bridges the frames between a move
        // and the contact it causes. The limit of 600 frames, 10 s, ends the loop if the weight
        // never settles.
        for (int still = 0; still < 5 && frames < 600; ++frames) {
            Frames(1);
            still = Weight() == last ? still + 1 : 0;
            last = Weight();
        }
        // Takes off the five still frames: a weight that changes for 60 frames ends the loop at 65
        // and gives 60.
        return frames - 5;
    }
    float Weight() const { return mesh.GetBlendShapeWeight(0); }
};

} // namespace

TEST(Door, OneCustomerOpensItOverOneSecondAndItClosesOverOneSecondBehindThem) {
    DoorRig rig;
    SceneObject& customer = rig.Walker("Customer");
    customer.SetPosition(vec3(0.0f));
    rig.Frames(2); // the next physics step reports the contact
    EXPECT_EQ(rig.opener->openings, 1);
    // Together with the two frames above this makes 30, half a second. Half of 55 is 27.5, and the
    // bounds below leave room on both sides for the frame in which the opening started.
    rig.Frames(28);
    EXPECT_GT(rig.Weight(), 20.0f);
    EXPECT_LT(rig.Weight(), 35.0f) << "about half way after half a second";
    rig.Frames(31);
    EXPECT_EQ(rig.Weight(), 55.0f);
    // A few frames more, because the counter drops only when the routine itself has ended, not
    // when the weight arrives.
    rig.Frames(3);
    EXPECT_EQ(rig.opener->openings, 0);

    customer.SetPosition(vec3(6.0f, 0.0f, 0.0f));
    rig.Frames(2);
    EXPECT_EQ(rig.opener->closings, 1);
    const int frames = rig.FramesUntilStill();
    EXPECT_NEAR(frames, 60, 3) << "closed over 1 s";
    // Compared exactly: the routine has to finish on the end value, not just close to it.
    EXPECT_EQ(rig.Weight(), 0.0f);
    EXPECT_EQ(rig.opener->closings, 0);
}

TEST(Door, ACustomerLeavingWhileItOpensLeavesItClosedOnceBothRoutinesEnd) {
    DoorRig rig;
    SceneObject& customer = rig.Walker("Customer");
    customer.SetPosition(vec3(0.0f));
    // A third of a second, so the one-second opening is still under way when the customer leaves.
    rig.Frames(20);
    customer.SetPosition(vec3(6.0f, 0.0f, 0.0f));
    rig.Frames(2);
    EXPECT_EQ(rig.opener->openings, 1);
    EXPECT_EQ(rig.opener->closings, 1) << "both run side by side";
    // Both routines write the same weight. The closing started later and lasts as long, so it ends
    // last and its 0 remains.
    rig.FramesUntilStill();
    EXPECT_EQ(rig.Weight(), 0.0f);
    EXPECT_EQ(rig.opener->openings + rig.opener->closings, 0);
}

TEST(Door, TwoCustomersKeepItOpenUntilOneLeaves) {
    DoorRig rig;
    SceneObject& first = rig.Walker("Customer");
    SceneObject& second = rig.Walker("Customer");
    first.SetPosition(vec3(0.0f));
    rig.Frames(15);
    second.SetPosition(vec3(0.3f, 0.0f, 0.0f));
    rig.Frames(2);
    // Only 17 frames after the first customer came in, so the first opening has not ended and both
    // are counted.
    EXPECT_EQ(rig.opener->openings, 2);
    rig.Frames(120);
    EXPECT_EQ(rig.Weight(), 55.0f);
    EXPECT_EQ(rig.opener->openings, 0);
    // The first customer stays inside. The door closes all the same, since the exit of one
    // customer is enough to start a closing.
    second.SetPosition(vec3(6.0f, 0.0f, 0.0f));
    rig.FramesUntilStill();
    EXPECT_EQ(rig.Weight(), 0.0f) << "one customer leaving closes it";
}

TEST(Door, ThePlayerAndWorkersDoNotMoveIt) {
    // Both walkers have the same body and box as a customer and differ only in their tag, so the
    // tag alone must keep the door still.
    DoorRig rig;
    SceneObject& player = rig.Walker("Player");
    SceneObject& worker = rig.Walker("AI");
    player.SetPosition(vec3(0.0f));
    worker.SetPosition(vec3(0.2f, 0.0f, 0.0f));
    rig.Frames(30);
    player.SetPosition(vec3(6.0f, 0.0f, 0.0f));
    rig.Frames(30);
    EXPECT_EQ(rig.Weight(), 0.0f);
    EXPECT_EQ(rig.opener->openings + rig.opener->closings, 0);
}

TEST(Door, TheShippedDoorSwingsItsLeafWithTheBend) {
    // Registration comes before the load, so that the component types named in the template are
    // known when it is read.
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    engine::World world;
    world.log.enabled = false;
    world.Assets().SetDataRoot(std::string(FACTORY_SOURCE_DIR) + "/data");
    std::vector<engine::LoadError> errors;
    SceneObject* doorTemplate = world.Assets().LoadTemplate("templates/floor/door.json", errors);
    ASSERT_NE(doorTemplate, nullptr) << engine::JoinErrors(errors);
    SceneObject& door = world.Instantiate(*doorTemplate);
    SceneObject& customer = world.CreateObject("Customer");
    customer.tag = "Customer";
    customer.SetPosition(vec3(0.0f, 1.0f, 0.0f));
    customer.AddComponent<engine::MovingBody>();
    customer.AddComponent<engine::BoxCollider>().size = vec3(0.5f);
    // 80 frames are about 1.33 s, enough for the contact to be reported and the one-second opening
    // to finish.
    for (int i = 0; i < 80; ++i)
        world.Step(kFrame);
    EXPECT_EQ(door.GetComponent<engine::SkinnedMesh>()->GetBlendShapeWeight(0), 55.0f);
    // The leaf is the door's first child; a full bend of 55 goes with a turn of about 85 degrees.
    EXPECT_NEAR(door.GetChild(0)->LocalEulerAngles().y, 85.0f, 0.01f) << "the leaf stands open";
}
