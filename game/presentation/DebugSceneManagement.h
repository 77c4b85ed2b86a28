#pragma once

#include "engine/core/Math.h"
#include "engine/data/Fields.h"
#include "engine/ui/PointerHandler.h"

class DebugController;

// The debug button: a tap (a press that moved the button by less than 15 units) opens the menu
// with one "Level n" button per scene of the scene list.
class DebugSceneManagement : public engine::PointerHandler {
public:
    engine::Ref<engine::SceneObject> buttonPrefab;
    engine::Ref<engine::SceneObject> contentObject;
    engine::Ref<DebugController> debugController;
    engine::vec2 startPos{0.0f};
    engine::vec2 endPos{0.0f};

    static void Describe(engine::Fields<DebugSceneManagement>& f);

    void OnPointerDown(const engine::PointerEvent& e) override;
    void OnDrag(const engine::PointerEvent& e) override;
    void Clicked();
    void ItemLoadScene(int a);

    void OnFirstFrame() override;

private:
    engine::vec2 ButtonPosition() const;
};
