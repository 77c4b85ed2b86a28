/*
 * Enters the presentation components in the engine's type registry, each under a string equal to
 * its class name. Nothing here runs by itself at static initialisation, so the function has to be
 * called before the registry can answer for these types.
 */
#include "engine/core/ComponentType.h"
#include "game/GameTypes.h"
#include "game/presentation/BlendShapeHinge.h"
#include "game/presentation/DebugController.h"
#include "game/presentation/DebugMenu.h"
#include "game/presentation/DebugSceneManagement.h"
#include "game/presentation/UICameraController.h"
#include "game/presentation/VfxManager.h"
#include "game/presentation/WallOpener.h"
#include "game/presentation/WheelRoller.h"

void RegisterPresentationGameTypes() {
    auto& types = engine::TypeRegistry::Instance();
    types.Register<BlendShapeHinge>("BlendShapeHinge");
    types.Register<DebugController>("DebugController");
    types.Register<DebugMenu>("DebugMenu");
    types.Register<DebugSceneManagement>("DebugSceneManagement");
    types.Register<UICameraController>("UICameraController");
    types.Register<VfxManager>("VfxManager");
    types.Register<WallOpener>("WallOpener");
    types.Register<WheelRoller>("WheelRoller");
}
