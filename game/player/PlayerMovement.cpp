#include "game/player/PlayerMovement.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/store/SavedValue.h"
#include "engine/physics/CharacterMover.h"
#include "engine/ui/Joystick.h"
#include "game/core/TagManager.h"
#include "game/player/UpgradeCharacterSystem.h"
#include "game/presentation/CameraController.h"

#include <algorithm>

namespace {

constexpr float kZeroSquared = 1e-10f;

bool CountsAsZero(const engine::vec3& v) {
    return glm::dot(v, v) < kZeroSquared;
}

// Turns `self` part of the way towards looking along the horizontal part of `look`.
void TurnTowards(engine::SceneObject& self, const engine::vec3& look, float fraction) {
    const engine::vec3 flat(look.x, 0.0f, look.z);
    // A vertical or zero direction has no heading to turn to.
    if (CountsAsZero(flat)) return;
    const engine::quat goal = engine::LookRotation(flat, engine::vec3(0.0f, 1.0f, 0.0f));
    self.SetRotation(glm::slerp(self.Rotation(), goal, std::clamp(fraction, 0.0f, 1.0f)));
}

} // namespace

namespace {
// A quarter of the base speed per speed level bought at the character desk; a NaN here froze the player.
float SavedSpeedBonus(engine::World& world) {
    return engine::BoundedSavedFloat(world.Store(), "speedUpgrade", 0.0f, 0.0f,
                                     0.25f * static_cast<float>(UpgradeCharacterSystem::kMaxLevel));
}
}  // namespace

void PlayerMovement::Describe(engine::Fields<PlayerMovement>& f) {
    f.Field("gravity", &PlayerMovement::gravity)
        .Field("speed", &PlayerMovement::speed)
        .Field("_rotationFactorPerFrame", &PlayerMovement::_rotationFactorPerFrame);
    f.Method("SpeedUpdated", &PlayerMovement::SpeedUpdated);
}

void PlayerMovement::FindPieces() {
    if (!_joystick) _joystick = GetWorld().FindFirst<engine::Joystick>();
    if (!anim) anim = Owner().GetComponentInChildren<engine::Animator>();
    if (!_characterController) _characterController = Owner().GetComponent<engine::CharacterMover>();
}

void PlayerMovement::OnCreate() {
    FindPieces();
    engine::ProgressStore& store = GetWorld().Store();
    if (!store.HasKey("speedUpgrade"))
        store.SetFloat("speedUpgrade", 0.0f);
    else
        upgrade_speed = SavedSpeedBonus(GetWorld());
}

void PlayerMovement::OnFirstFrame() {
    // While a tree comes to life, a parent is created before its children and the roots after
    // it count as inactive, so what create-time could not see yet is looked up once more here.
    FindPieces();
    if (CameraController* rig = CameraController::instance()) rig->player = &Owner();
}

void PlayerMovement::OnFrame() {
    const CameraController* rig = CameraController::instance();
    if (!rig || rig->isInTutorial) return;
    PlayerMovementHandler();
}

void PlayerMovement::SpeedUpdated() {
    upgrade_speed = SavedSpeedBonus(GetWorld());
}

void PlayerMovement::PlayerMovementHandler() {
    const engine::Joystick* joystick = _joystick.Get();
    if (!joystick) return;
    _direction = engine::vec3(joystick->Horizontal(), 0.0f, joystick->Vertical());

    engine::Animator* animator = anim.Get();
    if (CountsAsZero(_direction)) {
        if (animator) animator->SetBool(TagManager::WALKING_BOOL_ANIM, false);
        isMoving = false;
    } else {
        isMoving = true;
        if (animator) animator->SetBool(TagManager::WALKING_BOOL_ANIM, true);
        HandleRotation(_direction);
    }

    const float dt = GetWorld().time.deltaTime;
    _direction.y -= gravity * dt;
    engine::CharacterMover* mover = _characterController.Get();
    if (!mover) return;
    mover->Move((speed + upgrade_speed) * dt * _direction);
}

void PlayerMovement::HandleRotation(engine::vec3 currentMovement) {
    TurnTowards(Owner(), currentMovement, _rotationFactorPerFrame * GetWorld().time.deltaTime);
}

void PlayerMovement::ShootingRotationHandler(engine::vec3 target) {
    const engine::vec3 toTarget = target - Owner().Position();
    if (CountsAsZero(toTarget)) return;
    TurnTowards(Owner(), toTarget, GetWorld().time.deltaTime * 105.0f);
}
