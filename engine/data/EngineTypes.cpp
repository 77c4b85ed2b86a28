#include "engine/data/EngineTypes.h"

namespace engine {

void RegisterEngineTypes() {
    static const bool once = [] {
        RegisterCoreTypes();
        RegisterPhysicsTypes();
        RegisterTweenTypes();
        RegisterUITypes();
        RegisterRenderTypes();
        RegisterAnimationTypes();
        RegisterNavigationTypes();
        return true;
    }();
    (void)once;
}

void RegisterCoreTypes() {}

}  // namespace engine
