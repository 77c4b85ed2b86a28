#include "engine/data/EngineTypes.h"

namespace engine {

void RegisterUITypes() {}

}  // namespace engine
