/*
 * Registers the controller graph asset, with the reader that fills it from JSON, and the animator
 * component under their type names.
 */
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/data/EngineTypes.h"

namespace engine {

void RegisterAnimationTypes() {
    AssetType& graph = TypeRegistry::Instance().RegisterAsset<AnimatorController>("AnimatorController");
    graph.readJson = AnimatorController::JsonReader();
    TypeRegistry::Instance().Register<Animator>("Animator");
}

} // namespace engine
