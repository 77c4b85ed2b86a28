/*
 * Drives PlayerMovement with a fake stick and checks walking, turning, the walk flag, the saved
 * speed bonus and the cases in which the character must stand still. The fixture is itself a
 * GameScene with a camera rig and a joystick; MakePlayer then adds the character, Push sets the
 * stick and Steps lets frames act on it. Movement depends on the rig, both for the tutorial freeze
 * and because the character does not walk without one.
 */
#include "game/player/PlayerMovement.h"

#include "engine/anim/Animator.h"
#include "engine/physics/CharacterMover.h"
#include "engine/ui/Joystick.h"
#include "game/presentation/CameraController.h"
#include "tests/game/player/PlayerTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include "support/CaseName.h"

using engine::SceneObject;
using engine::vec2;
using engine::vec3;
using player_test::GameScene;

namespace {

// Angle in degrees between the character's forward axis and a direction on the floor.
float HeadingError(const SceneObject& o, const vec3& direction) {
    // The forward axis is flattened so that only the heading counts. Rounding can bring the
    // product of two unit vectors just above 1, where acos gives NaN, hence the clamp. The
    // direction must not be zero, as it is normalised.
    const vec3 f = o.Forward();
    return std::acos(std::clamp(glm::dot(glm::normalize(vec3(f.x, 0, f.z)), glm::normalize(direction)), -1.0f,
                                1.0f)) *
           engine::kRadToDeg;
}

// GameScene is a base class, so its world is already built when the constructor below adds to it,
// and every test gets a fresh world and store.
class PlayerWalk : public ::testing::Test, public GameScene {
protected:
    PlayerWalk() {
        SceneObject& rigObject = world.CreateObject("CameraRig");
        rig = &rigObject.AddComponent<CameraController>();
        // The joystick has to exist before MakePlayer, because the character looks for it while it
        // is being set up, before any frame runs.
        world.CreateObject("Joystick").AddComponent<engine::Joystick>();
    }

    PlayerMovement& MakePlayer(float speed = 4.0f, float turnRate = 1.0f) {
        SceneObject& o = world.CreateObject("Player");
        o.SetActive(false); // set up as a scene load does, then brought to life
        o.tag = TagManager::PLAYER_TAG;
        o.AddComponent<engine::CharacterMover>();
        // The animator sits on a child, so the movement code has to search below its own object to
        // find it.
        SceneObject& model = world.CreateObject("Model", &o);
        animator = &model.AddComponent<engine::Animator>();
        animator->controller = player_test::CharacterGraph();
        movement = &o.AddComponent<PlayerMovement>();
        movement->speed = speed;
        movement->_rotationFactorPerFrame = turnRate;
        // Everything the character reads as it comes to life, such as the speed and the tag, is in
        // place by now.
        o.SetActive(true);
        return *movement;
    }

    // Only the input changes here; the character reacts on the next step.
    void Push(vec2 stick) { world.input.joystick = stick; }
    bool Walking() const { return animator->GetBool(TagManager::WALKING_BOOL_ANIM); }
    SceneObject& Body() const { return movement->Owner(); }

    CameraController* rig = nullptr;
    engine::Animator* animator = nullptr;
    PlayerMovement* movement = nullptr;
};

TEST_F(PlayerWalk, FindsItsPiecesAndHandsItselfToTheCameraOnItsFirstFrame) {
    MakePlayer();
    EXPECT_TRUE(movement->_joystick);
    EXPECT_EQ(movement->_characterController.Get(), Body().GetComponent<engine::CharacterMover>());
    // Set-up comes in two stages: the joystick and the mover are known as soon as MakePlayer
    // returns, while the animator and the link to the camera rig come with the first frame.
    EXPECT_FALSE(rig->player);
    Steps(1);
    EXPECT_EQ(movement->anim.Get(), animator) << "the animator of a child";
    EXPECT_EQ(rig->player.Get(), &Body());
}

TEST_F(PlayerWalk, AFirstRunWritesNoSpeedBonusAndALaterRunReadsIt) {
    MakePlayer();
    EXPECT_TRUE(world.Store().HasKey("speedUpgrade"));
    // A first run stores a bonus of 0. The fallback of -1 shows that the value was really written.
    EXPECT_EQ(world.Store().GetFloat("speedUpgrade", -1.0f), 0.0f);
    EXPECT_EQ(movement->upgrade_speed, 0.0f);

    world.Store().SetFloat("speedUpgrade", 0.75f);
    EXPECT_EQ(movement->upgrade_speed, 0.0f) << "read only when told";
    // A changed store value has no effect until this call, so code that saves a new bonus must
    // call it for the bonus to apply at once.
    movement->SpeedUpdated();
    EXPECT_EQ(movement->upgrade_speed, 0.75f);

    world.Destroy(Body());
    // The old character is cleared away before the second one is made; the store belongs to the
    // world and keeps the 0.75.
    Steps(1);
    MakePlayer();
    EXPECT_EQ(movement->upgrade_speed, 0.75f);
}

struct StickCase {
    vec2 stick;
    vec3 perSecond; // at speed 4 + bonus 0.5
};

void PrintTo(const StickCase& c, std::ostream* os) {
    *os << "Stick" << testing_support::CaseName(c.stick.x) << "By" << testing_support::CaseName(c.stick.y);
}

class PlayerWalkStick : public PlayerWalk, public ::testing::WithParamInterface<StickCase> {};

// The stick's values drive the character as they come: half a push walks at half speed, and a
// diagonal push is faster than a straight one.
TEST_P(PlayerWalkStick, MovesAtSpeedPlusBonusInWorldAxesWithoutNormalising) {
    // Stored before the character is made, since the bonus is read at set-up and not on each
    // frame.
    world.Store().SetFloat("speedUpgrade", 0.5f);
    MakePlayer(4.0f);
    Push(GetParam().stick);
    // Sixty frames are one second, so the position reached from the origin equals the speed. A
    // stick of (0.5, 0.5) gives 4.5 x 0.5 = 2.25 along both x and z.
    Steps(60);
    const vec3 p = Body().Position();
    EXPECT_NEAR(p.x, GetParam().perSecond.x, 1e-3f);
    // The stick's y axis drives the world's z axis.
    EXPECT_NEAR(p.z, GetParam().perSecond.z, 1e-3f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f) << "the downward part only keeps the capsule on the floor";
    EXPECT_TRUE(movement->isMoving);
    EXPECT_TRUE(Walking());
}

INSTANTIATE_TEST_SUITE_P(Sticks, PlayerWalkStick,
                         ::testing::Values(StickCase{{1.0f, 0.0f}, {4.5f, 0.0f, 0.0f}},
                                           StickCase{{0.5f, 0.5f}, {2.25f, 0.0f, 2.25f}},
                                           StickCase{{0.0f, -1.0f}, {0.0f, 0.0f, -4.5f}},
                                           StickCase{{-0.3f, 0.0f}, {-1.35f, 0.0f, 0.0f}}), testing::PrintToStringParamName());

TEST_F(PlayerWalk, TurnsTowardsTheWalkingDirectionByTheTurnRateTimesTheFrameTime) {
    MakePlayer(4.0f, 1.0f);
    Push({1.0f, 0.0f});
    Steps(1);
    // One frame turns 1/60 of the way from +Z to +X.
    EXPECT_NEAR(HeadingError(Body(), vec3(0, 0, 1)), 90.0f / 60.0f, 1e-2f);

    // The fraction is 120 x 1/60 = 2, which must be capped: a full turn lands on +X, while an
    // uncapped one would swing past it.
    movement->_rotationFactorPerFrame = 120.0f; // a fraction above 1 counts as 1
    Steps(1);
    EXPECT_NEAR(HeadingError(Body(), vec3(1, 0, 0)), 0.0f, 1e-2f);
}

TEST_F(PlayerWalk, ACentredStickStopsTheWalkWithoutTurningOrSliding) {
    MakePlayer(4.0f, 6.0f);
    Push({0.0f, 1.0f});
    Steps(10);
    ASSERT_TRUE(Walking());
    // Place and heading are taken while walking, so any drift in the ten frames after the stick is
    // released shows up.
    const vec3 at = Body().Position();
    const engine::quat facing = Body().Rotation();
    Push({0.0f, 0.0f});
    Steps(10);
    EXPECT_FALSE(Walking());
    EXPECT_FALSE(movement->isMoving);
    EXPECT_NEAR(glm::distance(Body().Position(), at), 0.0f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(Body().Rotation(), facing)), 1.0f, 1e-6f);
    // The downward part must survive the stop, as it is what holds the capsule to the floor.
    EXPECT_LT(movement->_direction.y, 0.0f) << "the small downward push stays";
}

TEST_F(PlayerWalk, DuringTheTutorialFreezeNothingMovesTurnsOrChangesTheWalkFlag) {
    MakePlayer(4.0f, 6.0f);
    Push({1.0f, 0.0f});
    Steps(5);
    ASSERT_TRUE(Walking());
    const vec3 at = Body().Position();
    const engine::quat facing = Body().Rotation();
    // The freeze is set while the character walks and before the stick is released, so the walk
    // flag is caught at true and has to stay there.
    rig->isInTutorial = true;
    Push({0.0f, 0.0f});
    Steps(5);
    EXPECT_TRUE(Walking()) << "the last value stays";
    Push({-1.0f, 0.0f});
    Steps(5);
    // Compared exactly, without tolerance: a frozen character must not be written to at all,
    // whatever the stick says.
    EXPECT_EQ(Body().Position(), at);
    EXPECT_EQ(Body().Rotation(), facing);
    rig->isInTutorial = false;
    Steps(1);
    // The stick is still held at -1, so one frame after the freeze ends the character is already
    // moving the other way.
    EXPECT_LT(Body().Position().x, at.x);
}

TEST_F(PlayerWalk, WithoutACameraRigTheCharacterStandsStill) {
    MakePlayer();
    world.Destroy(rig->Owner());
    // The rig's instance pointer is cleared by the end of this frame; the assertion makes sure the
    // test runs without a rig.
    Steps(1);
    ASSERT_EQ(CameraController::instance(), nullptr);
    Push({1.0f, 0.0f});
    Steps(10);
    EXPECT_EQ(Body().Position(), vec3(0.0f));
    EXPECT_FALSE(Walking());
}

TEST_F(PlayerWalk, TurnsToAPointOnlyWhenItIsElsewhere) {
    MakePlayer();
    Steps(1);
    const engine::quat before = Body().Rotation();
    // Its own position gives a direction of length zero, which has no heading, so the rotation
    // must stay untouched instead of becoming NaN.
    movement->ShootingRotationHandler(Body().Position());
    EXPECT_EQ(Body().Rotation(), before);
    // The point lies 5 units up, so using the height would tilt the body; only x and z may count.
    movement->ShootingRotationHandler(vec3(-3.0f, 5.0f, 0.0f)); // 105 x 1/60 > 1: all the way
    EXPECT_NEAR(HeadingError(Body(), vec3(-1, 0, 0)), 0.0f, 1e-2f);
    EXPECT_NEAR(Body().Forward().y, 0.0f, 1e-5f) << "turned about the vertical only";
}

} // namespace
