#include "engine/data/EngineTypes.h"

namespace engine {

void RegisterAnimationTypes() {}

}  // namespace engine
