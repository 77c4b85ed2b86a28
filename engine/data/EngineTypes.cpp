/*
 * Runs each module's registration inside the initializer of a function-local static, so later
 * calls find the work done.
 */
#include "engine/data/EngineTypes.h"

namespace engine {

void RegisterEngineTypes() {
    static const bool once = [] {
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

}  // namespace engine
