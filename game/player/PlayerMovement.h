#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace engine {
class Joystick;
class CharacterMover;
class Animator;
} // namespace engine

// Walks the player's character under the on-screen joystick in world axes (the camera never
// turns the controls), turns it towards where it walks and adds the saved upgrade bonus to its
// speed.
class PlayerMovement : public engine::Component {
public:
    engine::Ref<engine::Joystick> _joystick;
    engine::Ref<engine::CharacterMover> _characterController;
    engine::Ref<engine::Animator> anim;
    engine::vec3 _direction{0.0f};
    float gravity = 35.0f;
    float speed = 0.0f;
    float _rotationFactorPerFrame = 1.0f;
    float upgrade_speed = 0.0f;
    bool isMoving = false;

    static void Describe(engine::Fields<PlayerMovement>& f);

    // Takes over the saved speed bonus after an upgrade.
    void SpeedUpdated();
    void HandleRotation(engine::vec3 currentMovement);
    void ShootingRotationHandler(engine::vec3 target);
    void PlayerMovementHandler();

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;

private:
    void FindPieces();
};
