#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "game/core/VoidEvent.h"

#include <memory>
#include <vector>

namespace engine {
class SceneObject;
class Collider;
} // namespace engine

class MachineController;
class PlayerStackController;

// A machine's output zone. While the player stands in it the finished parts jump onto the
// player's stack, the newest first, one every progressTime seconds.
class GetMaterialFromMachine : public engine::Component {
public:
    using VoidEvent = EventScripts::GameAssets::GameEvents::VoidEvent;

    // The output pile; the last element is handed out first.
    std::vector<engine::Ref<engine::SceneObject>> singleMaterial;
    bool isInTrigger = false;
    engine::Ref<MachineController> _machineController;
    float progressTime = 0.0f;
    std::shared_ptr<VoidEvent> getEvent;
    engine::Ref<engine::SceneObject> addMaterialUI;
    engine::vec3 _addMaterialUIFirstScale{1.0f};

    static void Describe(engine::Fields<GetMaterialFromMachine>& f);

    // Hands one part over; the landing of its jump asks for the next.
    void PlayerGettingStackMaterials(engine::Ref<PlayerStackController> stack);

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};
