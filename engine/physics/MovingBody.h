#pragma once

#include "engine/core/Component.h"
#include "engine/data/Fields.h"

namespace engine {

// Marks an object whose colliders move (a car driven by tweens, say): its colliders take part
// in trigger contacts. The character mover and navigation agents are moving bodies too.
class MovingBody : public Component {
public:
    static void Describe(Fields<MovingBody>&) {}
};

}  // namespace engine
