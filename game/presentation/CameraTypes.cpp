/*
 * Registers the camera controller with the engine's type registry.
 */
#include "engine/core/ComponentType.h"
#include "game/presentation/CameraController.h"

void RegisterCameraGameTypes() {
    engine::TypeRegistry::Instance().Register<CameraController>("CameraController");
}
