/*
 * Adds the navigation components and the Path asset type to the shared type registry, each under
 * the string name that it is registered by.
 */
#include "engine/core/ComponentType.h"
#include "engine/data/EngineTypes.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/Path.h"
#include "engine/nav/PathFollower.h"

namespace engine {

void RegisterNavigationTypes() {
    TypeRegistry& registry = TypeRegistry::Instance();
    registry.Register<NavFloor>("NavFloor");
    registry.Register<NavAgent>("NavAgent");
    registry.Register<PathFollower>("PathFollower");
    registry.RegisterAsset<Path>("Path");
}

} // namespace engine
