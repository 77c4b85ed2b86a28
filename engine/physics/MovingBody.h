#pragma once

#include "engine/core/Component.h"
#include "engine/data/Fields.h"

namespace engine {

// Marks an object whose colliders move (a car driven by tweens, say): its colliders, and those
// of its children, take part in trigger contacts. The character mover and navigation agents are
// moving bodies too. The mark is read when a collider joins the physics world (at the first
// physics step or query after it activates); see docs/engine/physics.md.
class MovingBody : public Component {
public:
    static void Describe(Fields<MovingBody>&) {}
};

} // namespace engine
