#include "engine/data/EngineTypes.h"

namespace engine {

void RegisterTweenTypes() {}

}  // namespace engine
