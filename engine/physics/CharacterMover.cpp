/*
 * Walks a capsule by asking the physics world how far it may slide and then moving its object by
 * that result.
 */
#include "engine/physics/CharacterMover.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

void CharacterMover::Describe(Fields<CharacterMover>& f) {
    f.Field("center", &CharacterMover::center)
        .Field("radius", &CharacterMover::radius)
        .Field("height", &CharacterMover::height);
}

void CharacterMover::Move(const vec3& displacement) {
    if (!IsActiveAndEnabled()) return;
    SceneObject& o = Owner();
    World& world = GetWorld();
    const vec3 moved = world.Physics().Slide(WorldShape(), displacement);
    o.SetPosition(o.Position() + moved);
    isGrounded = true;
    const float dt = world.time.deltaTime;
    // A zero delta time gives zero velocity rather than a division by zero; 0.1 moved in 0.02 s
    // gives 5.
    velocity = dt > 0.0f ? moved / dt : vec3(0.0f);
}

} // namespace engine
