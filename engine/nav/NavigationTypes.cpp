#include "engine/data/EngineTypes.h"

namespace engine {

void RegisterNavigationTypes() {}

}  // namespace engine
