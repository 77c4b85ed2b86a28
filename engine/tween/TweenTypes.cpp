#include "engine/data/EngineTypes.h"

namespace engine {

// Tweens are made by code at run time and are not components: nothing of this module is named in
// data, so there is nothing to register.
void RegisterTweenTypes() {}

} // namespace engine
