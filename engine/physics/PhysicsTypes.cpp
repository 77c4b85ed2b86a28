#include "engine/core/ComponentType.h"
#include "engine/data/EngineTypes.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MovingBody.h"

namespace engine {

void RegisterPhysicsTypes() {
    auto& registry = TypeRegistry::Instance();
    // The abstract base is named so that data can hold a handle to "any collider".
    registry.Register<Collider>("Collider");
    registry.Register<BoxCollider>("BoxCollider");
    registry.Register<SphereCollider>("SphereCollider");
    registry.Register<CapsuleCollider>("CapsuleCollider");
    registry.Register<MovingBody>("MovingBody");
    registry.Register<CharacterMover>("CharacterMover");
}

} // namespace engine
