#pragma once

namespace engine {

// Registers every engine component and asset type under its data name, and the file loaders
// (pictures). Idempotent; applications and tests call it once before loading data.
void RegisterEngineTypes();

// Each module registers its own types.
void RegisterPhysicsTypes();
void RegisterTweenTypes();
void RegisterUITypes();
void RegisterRenderTypes();
void RegisterAnimationTypes();
void RegisterNavigationTypes();

}  // namespace engine
