#pragma once

#include "engine/core/World.h"

namespace engine {

// What the loaders of data (scene files, the asset cache, the scene list) may do to a world and a
// game may not: copy a tree without bringing it to life, turn a tree into a template, free a tree
// at once, and empty the world for the next scene. None of these may run while the world is
// locked (from a hook); they refuse then, with a warning.
struct LoaderAccess {
    static SceneObject& CopyUnderConstruction(World& world, const SceneObject& original, SceneObject* parent) {
        return world.CopyUnderConstruction(original, parent);
    }
    static void TurnIntoTemplate(World& world, SceneObject& root) { world.TurnIntoTemplate(root); }
    static void DiscardNow(World& world, SceneObject& root) { world.DiscardNow(root); }
    static void DestroySceneObjectsNow(World& world) { world.DestroySceneObjectsNow(); }
};

}  // namespace engine
