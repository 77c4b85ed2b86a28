#include "engine/data/EngineTypes.h"

namespace engine {

void RegisterRenderTypes() {}

}  // namespace engine
