#pragma once

#include "engine/core/Math.h"
#include "engine/data/Fields.h"
#include "engine/physics/Collider.h"

namespace engine {

// The player's body: an upright capsule that Move() walks over the floor (the plane y = 0) and
// slides along static solid colliders. It is a moving body by itself, so it takes part in
// trigger contacts as a solid collider; stations receive it as the `other` collider. Its
// isTrigger flag is ignored. The defaults put the capsule's base at the object's origin.
class CharacterMover : public CapsuleCollider {
public:
    bool isGrounded = false; // the last Move ended on the floor
    vec3 velocity{0.0f};     // the distance the last Move covered, per second of the world's delta time

    CharacterMover() { center = vec3(0.0f, 1.0f, 0.0f); }

    static void Describe(Fields<CharacterMover>& f);

    // Moves the object by `displacement`: the horizontal part as far as static solids allow,
    // keeping the part along any wall it meets; the vertical part is replaced by what holds the
    // capsule's base on the floor. A disabled or inactive mover does not move.
    void Move(const vec3& displacement);
};

} // namespace engine
