/*
 * Tells a tap on the debug button from a drag and, on a tap, fills the menu with one button per
 * scene. OnPointerDown records where the button stands, and Clicked compares that with where it
 * stands at the click, so a press has to come first. The new buttons are handed to the
 * DebugController, which then opens the menu. Each one loads its scene through ItemLoadScene.
 */
#include "game/presentation/DebugSceneManagement.h"

#include <cstdio>
#include <string>

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/UIManager.h"
#include "game/presentation/DebugController.h"

namespace {
std::string Format(const engine::vec2& v) {
    char buffer[64];
    // snprintf stops at the buffer's end, so very large coordinates are cut short instead of
    // overrunning it.
    std::snprintf(buffer, sizeof buffer, "(%.2f, %.2f)", static_cast<double>(v.x), static_cast<double>(v.y));
    return buffer;
}
}  // namespace

void DebugSceneManagement::Describe(engine::Fields<DebugSceneManagement>& f) {
    f.Field("buttonPrefab", &DebugSceneManagement::buttonPrefab)
        .Field("contentObject", &DebugSceneManagement::contentObject);
    f.State("debugController", &DebugSceneManagement::debugController)
        .State("startPos", &DebugSceneManagement::startPos)
        .State("endPos", &DebugSceneManagement::endPos);
    f.Method("Clicked", &DebugSceneManagement::Clicked).Method("ItemLoadScene", &DebugSceneManagement::ItemLoadScene);
}

void DebugSceneManagement::OnFirstFrame() { debugController = Owner().GetComponentInParent<DebugController>(); }

// Uses the position of the button itself, not of the pointer, and drops z so that distances are
// measured in the plane.
engine::vec2 DebugSceneManagement::ButtonPosition() const {
    const engine::vec3 p = Owner().Position();
    return {p.x, p.y};
}

void DebugSceneManagement::OnPointerDown(const engine::PointerEvent&) {
    startPos = ButtonPosition();
    GetWorld().log.Info("startPos: " + Format(startPos));
}

void DebugSceneManagement::OnDrag(const engine::PointerEvent&) {
    endPos = ButtonPosition();
    GetWorld().log.Info("endPos: " + Format(endPos));
}

void DebugSceneManagement::Clicked() {
    endPos = ButtonPosition();
    // A button moved from (100, 100) to (109, 112) has gone exactly 15 units, which already counts
    // as a drag.
    if (glm::distance(startPos, endPos) >= 15.0f) return;
    engine::World& world = GetWorld();
    engine::SceneObject* prefab = buttonPrefab.Get();
    engine::SceneObject* content = contentObject.Get();
    if (prefab && content) {
        // The listener holds a Ref instead of a raw pointer, so a click after this component is
        // gone does nothing.
        const engine::Ref<DebugSceneManagement> self(this);
        for (int x = 0; x < world.scenes.Count(); ++x) {
            engine::SceneObject& item = world.Instantiate(*prefab, content);
            if (auto* button = item.GetComponentInChildren<engine::Button>(true))
                button->AddListener(
                    [self, x] {
                        if (DebugSceneManagement* s = self.Get()) s->ItemLoadScene(x);
                    },
                    this);
            if (auto* label = item.GetComponentInChildren<engine::Text>(true))
                label->SetText("Level " + std::to_string(x + 1));
            if (DebugController* controller = debugController.Get()) controller->AddList(&item);
        }
    }
    // Opens the menu even if the prefab or the container is missing; it then gains no buttons.
    if (DebugController* controller = debugController.Get()) controller->OpenDebug();
}

void DebugSceneManagement::ItemLoadScene(int a) {
    GetWorld().scenes.LoadScene(a);
    // Keeps the manager's level number in step with the scene chosen here; it is the index from 0,
    // not the number on the label.
    if (Managers::UIManager* manager = Managers::UIManager::Instance()) manager->currentLevel = a;
}
