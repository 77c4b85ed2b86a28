/*
 * Switches between the debug button and the debug menu, so that one shows while the other is
 * hidden. The button's own component creates the level buttons, hands them over through AddList
 * and then calls OpenDebug. CloseDebug destroys them again, since the next opening makes a new
 * set.
 */
#include "game/presentation/DebugController.h"

#include "engine/core/World.h"
#include "game/presentation/DebugMenu.h"
#include "game/presentation/DebugSceneManagement.h"

void DebugController::Describe(engine::Fields<DebugController>& f) {
    f.Field("debugScene", &DebugController::debugScene).Field("debugMenu", &DebugController::debugMenu);
    f.State("items", &DebugController::items);
    f.Method("OpenDebug", &DebugController::OpenDebug)
        .Method("CloseDebug", &DebugController::CloseDebug)
        .Method("ClearList", &DebugController::ClearList);
}

void DebugController::OnFirstFrame() { items.clear(); }

void DebugController::OpenDebug() {
    if (DebugMenu* menu = debugMenu.Get()) menu->Owner().SetActive(true);
    if (DebugSceneManagement* button = debugScene.Get()) button->Owner().SetActive(false);
}

void DebugController::CloseDebug() {
    // The button comes back before the menu is checked, so it shows even when no menu is set.
    if (DebugSceneManagement* button = debugScene.Get()) button->Owner().SetActive(true);
    DebugMenu* menu = debugMenu.Get();
    if (!menu) return;
    menu->Owner().SetActive(false);
    engine::SceneObject* holder = menu->Owner().GetChild(1);
    engine::SceneObject* container = holder ? holder->GetChild(0) : nullptr;
    if (!container) return;
    for (engine::SceneObject* child : container->Children()) GetWorld().Destroy(*child);
}

void DebugController::AddList(engine::SceneObject* item) { items.emplace_back(item); }

void DebugController::ClearList() {
    for (auto& item : items)
        if (engine::SceneObject* o = item.Get()) GetWorld().Destroy(*o);
}
