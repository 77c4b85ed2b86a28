#include "engine/data/EngineTypes.h"

namespace engine {

void RegisterPhysicsTypes() {}

}  // namespace engine
