/*
 * Drives a character mover against boxes, spheres and capsules and compares where it comes to rest
 * with positions worked out by plain geometry. The fixture puts a mover at the origin, tests add
 * obstacles, and Move resolves contacts at once, so the position can be read straight after the
 * call. The world is stepped only where a test needs its delta time or trigger reports. The last
 * test works on its own fixture and checks type registration and template copies.
 */
#include "engine/core/ComponentType.h"
#include "engine/data/EngineTypes.h"
#include "tests/engine/physics/PhysicsTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace engine;
using namespace physics_test;

namespace {

struct CharacterMoverTest : PhysicsFixture, ::testing::Test {
    // The PhysicsFixture base is constructed before this member, so the world exists when Mover
    // adds the object. googletest builds a fresh fixture for each TEST_F, so walls do not carry
    // over.
    CharacterMover& mover = Mover("Player", vec3(0.0f));

    SceneObject& Wall(const vec3& position, const vec3& size, float yawDegrees = 0.0f) {
        SceneObject& o = Object("Wall", position);
        o.SetEulerAngles(vec3(0.0f, yawDegrees, 0.0f));
        Box(o, size, false);
        return o;
    }
    vec3 Position() const { return mover.Owner().Position(); }
    // Moves in frame-sized pieces, as a player's per-frame movement does.
    void Walk(const vec3& total, int pieces) {
        for (int i = 0; i < pieces; ++i)
            mover.Move(total / static_cast<float>(pieces));
    }
};

} // namespace

TEST_F(CharacterMoverTest, MovesFreelyAndStaysOnTheFloor) {
    Walk(vec3(3.0f, -35.0f, -4.0f), 10);
    EXPECT_NEAR(Position().x, 3.0f, 1e-4f);
    EXPECT_NEAR(Position().z, -4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(Position().y, 0.0f) << "the downward part only holds it on the floor";
    EXPECT_TRUE(mover.isGrounded);
    // A mover placed above the floor is set down on it by its next move.
    mover.Owner().SetPosition(vec3(0.0f, 3.0f, 0.0f));
    mover.Move(vec3(0.0f));
    EXPECT_FLOAT_EQ(Position().y, 0.0f);
}

TEST_F(CharacterMoverTest, VelocityIsTheLastMoveOverTheWorldsDeltaTime) {
    // Velocity is divided by the world's delta time, so a step has to set it first: 0.5 m in 1/60
    // s is 30 m/s.
    world.Step(kFrame);
    mover.Move(vec3(0.5f, 0.0f, 0.0f));
    EXPECT_NEAR(mover.velocity.x, 0.5f / kFrame, 1e-2f);
    EXPECT_NEAR(mover.velocity.z, 0.0f, 1e-6f);
    // Against a wall the velocity is what was really covered.
    Wall(vec3(1.5f, 1.0f, 0.0f), vec3(1.0f, 2.0f, 10.0f));
    // The mover stands at x = 0.5 and the wall face is at 1.5 - 0.5 = 1, so it already touches and
    // the 2 m asked for covers almost nothing.
    mover.Move(vec3(2.0f, 0.0f, 0.0f));
    EXPECT_NEAR(Position().x, 0.5f, 1e-3f);
    EXPECT_NEAR(mover.velocity.x, 0.0f, 1e-1f);
}

TEST_F(CharacterMoverTest, SlidesAlongAWallKeepingTheTangentialPart) {
    // Wall face at x = 1; the capsule (radius 0.5) stops with its axis at x = 0.5.
    Wall(vec3(2.0f, 1.0f, 0.0f), vec3(2.0f, 2.0f, 40.0f));
    Walk(vec3(3.0f, 0.0f, 3.0f), 30);
    EXPECT_NEAR(Position().x, 0.5f, 1e-3f);
    EXPECT_NEAR(Position().z, 3.0f, 1e-3f) << "the part along the wall is kept in full";
    // One large move does the same (sub-steps keep it from crossing the wall).
    mover.Owner().SetPosition(vec3(0.0f));
    mover.Move(vec3(3.0f, 0.0f, 3.0f));
    EXPECT_NEAR(Position().x, 0.5f, 1e-3f);
    EXPECT_NEAR(Position().z, 3.0f, 1e-3f);
}

TEST_F(CharacterMoverTest, SlidesAlongAWallTurnedAboutY) {
    // A wall turned 45°: its face is the line x + z = d. Walking +X into it slides along it.
    const float d = 3.0f;
    const vec3 faceNormal = glm::normalize(vec3(-1.0f, 0.0f, -1.0f)); // towards the mover
    // The box is 1 thick and its centre lies half of that behind the face, which puts the face on
    // x + z = 3. The yaw turns local X onto the face normal, leaving the 40 m length along the
    // wall.
    Wall(vec3(d / 2.0f, 1.0f, d / 2.0f) - faceNormal * 0.5f, vec3(1.0f, 2.0f, 40.0f), -45.0f);
    Walk(vec3(6.0f, 0.0f, 0.0f), 60);
    const vec3 p = Position();
    // Resting on the face: the axis is one radius from the plane x + z = d.
    EXPECT_NEAR((d - (p.x + p.z)) / std::sqrt(2.0f), 0.5f, 1e-2f);
    // Contact comes at x + z = 3 - 0.5 * sqrt(2), about 2.29. Half of the remaining 3.71 m
    // survives the slide on each axis, so the mover ends near (4.15, -1.85), well within both
    // limits.
    EXPECT_GT(p.x, 3.0f) << "it kept moving along the wall";
    EXPECT_LT(p.z, -0.5f) << "sliding along the wall's direction";
}

TEST_F(CharacterMoverTest, IsPushedOutOfEveryStaticShape) {
    struct Case {
        const char* name;
        std::function<void(PhysicsFixture&)> place;
        float stopX; // where the axis rests when walking +X
    };
    // Each shape's nearest point is at x = 2, at a height the mover's capsule covers, so the axis
    // stops one radius short, at 1.5.
    const std::vector<Case> cases = {
        {"box", [](auto& f) { f.Box(f.Object("Block", vec3(3.0f, 1.0f, 0.0f)), vec3(2.0f), false); }, 1.5f},
        {"sphere",
         [](auto& f) {
             // The auto& parameter makes the type of f dependent, so the template keyword is
             // needed for the AddComponent call to parse.
             auto& s = f.Object("Ball", vec3(3.0f, 1.0f, 0.0f)).template AddComponent<SphereCollider>();
             s.radius = 1.0f;
         },
         1.5f},
        {"capsule",
         [](auto& f) {
             auto& c = f.Object("Post", vec3(3.0f, 1.0f, 0.0f)).template AddComponent<CapsuleCollider>();
             c.radius = 1.0f;
             c.height = 4.0f;
         },
         1.5f},
        {"scaled box",
         [](auto& f) {
             SceneObject& o = f.Object("Crate", vec3(3.0f, 1.0f, 0.0f));
             // Scale multiplies the collider's size: 0.5 * 4 = 2 m along X, so the near face is at
             // 3 - 1 = 2.
             o.SetLocalScale(vec3(4.0f, 1.0f, 1.0f));
             f.Box(o, vec3(0.5f, 2.0f, 2.0f), false);
         },
         1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsFixture f;
        c.place(f);
        CharacterMover& m = f.Mover("Player", vec3(0.0f));
        for (int i = 0; i < 40; ++i)
            m.Move(vec3(0.1f, 0.0f, 0.0f));
        EXPECT_NEAR(m.Owner().Position().x, c.stopX, 2e-3f);
        EXPECT_NEAR(m.Owner().Position().z, 0.0f, 1e-4f) << "head-on: no sideways drift";
    }
}

TEST_F(CharacterMoverTest, PassesWhatIsNotAStaticSolidInItsHeight) {
    // A trigger, a floor slab under the base, a beam over the head and another mover do not block.
    Box(Object("Zone", vec3(2.0f, 1.0f, 0.0f)), vec3(1.0f), true);
    Box(Object("Floor", vec3(0.0f, -0.5f, 0.0f)), vec3(100.0f, 1.0f, 100.0f), false);
    Box(Object("Beam", vec3(3.0f, 3.0f, 0.0f)), vec3(1.0f), false);
    Object("Worker", vec3(4.0f, 0.0f, 0.0f)).AddComponent<CharacterMover>();
    SceneObject& car = Object("Car", vec3(5.0f, 1.0f, 0.0f));
    // This component keeps the box from counting as a static solid. Without it the box, from x =
    // 4.5 to 5.5, would stop the walk at x = 4.
    car.AddComponent<MovingBody>();
    Box(car, vec3(1.0f), false);
    Walk(vec3(8.0f, 0.0f, 0.0f), 80);
    EXPECT_NEAR(Position().x, 8.0f, 1e-3f);
    EXPECT_NEAR(Position().z, 0.0f, 1e-4f);
}

TEST_F(CharacterMoverTest, DoesNotCrossAThinWallInOneLongMove) {
    Wall(vec3(2.0f, 1.0f, 0.0f), vec3(0.05f, 2.0f, 10.0f));
    // The end point lies far beyond the wall and overlaps nothing, so testing the destination
    // alone would let the mover through. The near face is at 1.975, which leaves the axis at
    // 1.475.
    mover.Move(vec3(10.0f, 0.0f, 0.0f));
    EXPECT_LT(Position().x, 2.0f);
    EXPECT_NEAR(Position().x, 2.0f - 0.025f - 0.5f, 1e-3f);
}

TEST_F(CharacterMoverTest, StopsInACornerAndLeavesAnOverlapItStartsIn) {
    Wall(vec3(2.0f, 1.0f, 0.0f), vec3(2.0f, 2.0f, 20.0f));
    Wall(vec3(0.0f, 1.0f, 2.0f), vec3(20.0f, 2.0f, 2.0f));
    // The faces at x = 1 and z = 1 each hold the axis one radius away, and the push from one wall
    // must not undo the other's.
    Walk(vec3(3.0f, 0.0f, 3.0f), 30);
    EXPECT_NEAR(Position().x, 0.5f, 1e-3f);
    EXPECT_NEAR(Position().z, 0.5f, 1e-3f);
    // A block enabled on top of the standing mover pushes it out at its next move.
    SceneObject& block = Object("Block", vec3(0.3f, 1.0f, -0.5f));
    auto& box = Box(block, vec3(0.4f, 2.0f, 0.4f), false);
    mover.Move(vec3(0.0f));
    vec3 lo, hi;
    box.WorldBounds(lo, hi);
    const vec3 p = Position();
    const float dx = std::max({lo.x - p.x, 0.0f, p.x - hi.x});
    const float dz = std::max({lo.z - p.z, 0.0f, p.z - hi.z});
    EXPECT_GE(std::sqrt(dx * dx + dz * dz), 0.5f - 1e-3f);
}

TEST_F(CharacterMoverTest, DisabledMoverDoesNotMove) {
    mover.SetEnabled(false);
    mover.Move(vec3(1.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(Position().x, 0.0f);
}

TEST_F(CharacterMoverTest, MeetsAWallMadeInTheSameFrameAndIgnoresItsTriggerFlag) {
    mover.isTrigger = true;                                // a mover is always solid
    Wall(vec3(2.0f, 1.0f, 0.0f), vec3(2.0f, 2.0f, 10.0f)); // before any physics step saw it
    mover.Move(vec3(3.0f, 0.0f, 0.0f));
    EXPECT_NEAR(Position().x, 0.5f, 1e-3f);
    // The station spans x from -1 to 1, so the mover at 0.5 is inside it. The mover's isTrigger is
    // still set, yet it must be reported as a solid would be.
    Trigger("Station", vec3(0.0f, 1.0f, 0.0f));
    NextStep();
    EXPECT_EQ(Count(journal, "Station:enter:Player"), 1);
}

TEST(PhysicsTypes, AreRegisteredWithTheirFieldsAndCopyThroughTemplates) {
    RegisterEngineTypes();
    struct Case {
        const char* type;
        std::vector<std::string> fields;
    };
    // Names are compared in order, so reordering a type's fields fails just as renaming one does.
    // CharacterMover lists no isTrigger, in line with ignoring that flag.
    const std::vector<Case> cases = {
        {"BoxCollider", {"isTrigger", "center", "size"}},
        {"SphereCollider", {"isTrigger", "center", "radius"}},
        {"CapsuleCollider", {"isTrigger", "center", "radius", "height"}},
        {"CharacterMover", {"center", "radius", "height"}},
        {"MovingBody", {}},
    };
    for (const Case& c : cases) {
        const ComponentType* t = TypeRegistry::Instance().FindComponent(c.type);
        ASSERT_NE(t, nullptr) << c.type;
        EXPECT_TRUE(t->create) << c.type;
        std::vector<std::string> names;
        for (const auto& f : t->description.fields)
            names.push_back(f.name);
        EXPECT_EQ(names, c.fields) << c.type;
    }
    ASSERT_NE(TypeRegistry::Instance().FindComponent("Collider"), nullptr);
    EXPECT_FALSE(TypeRegistry::Instance().FindComponent("Collider")->create) << "abstract: named, not made";

    PhysicsFixture f;
    SceneObject& tmpl = f.world.CreateTemplate("Crate");
    auto& box = tmpl.AddComponent<BoxCollider>();
    box.size = vec3(3.0f, 1.0f, 2.0f);
    box.center = vec3(0.0f, 0.5f, 0.0f);
    box.isTrigger = true;
    EXPECT_FALSE(box.IsRegistered()) << "a template never joins the physics world";
    SceneObject& copy = f.world.Instantiate(tmpl, vec3(5.0f, 0.0f, 0.0f), kIdentityRotation);
    auto* copied = copy.GetComponent<BoxCollider>();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->IsRegistered());
    EXPECT_TRUE(copied->isTrigger);
    vec3 lo, hi;
    copied->WorldBounds(lo, hi);
    // The copy's box is centred at (5, 0.5, 0) with size (3, 1, 2), so its low X is 5 - 1.5 = 3.5.
    // Had center been lost, the top would be at 0.5 instead of 1.
    EXPECT_NEAR(lo.x, 3.5f, 1e-5f);
    EXPECT_NEAR(hi.z, 1.0f, 1e-5f);
    EXPECT_NEAR(hi.y, 1.0f, 1e-5f);
}
