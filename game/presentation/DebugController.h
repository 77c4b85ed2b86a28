#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/data/Fields.h"

class DebugSceneManagement;
class DebugMenu;

// The debug menu that jumps to any scene: closed (debug button shown) or open (one button per
// scene, debug button hidden). Closed again on every scene load by the game state.
class DebugController : public engine::Component {
public:
    engine::Ref<DebugSceneManagement> debugScene;
    engine::Ref<DebugMenu> debugMenu;
    std::vector<engine::Ref<engine::SceneObject>> items;

    static void Describe(engine::Fields<DebugController>& f);

    void OpenDebug();
    void CloseDebug();
    void AddList(engine::SceneObject* item);
    void ClearList();

    void OnFirstFrame() override;
};
