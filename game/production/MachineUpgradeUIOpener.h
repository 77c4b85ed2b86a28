#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

#include <string>

namespace engine {
class SceneObject;
class Image;
class Text;
class Button;
class ParticleSystem;
class Collider;
} // namespace engine

class MachineController;
class AddMaterialToMachine;

// A machine's upgrade station: standing on it for a second opens a panel that sells five speed
// levels and five capacity levels. Levels are saved under keys ending in machine_upgrade_name and
// applied to the machine on the station's first frame, so they hold across runs.
class MachineUpgradeUIOpener : public engine::Component {
public:
    static constexpr int kMaxLevel = 5;
    static constexpr float kHoldDuration = 1.0f;
    static constexpr float kDrainDuration = 0.2f;

    engine::Ref<engine::SceneObject> uiSection;
    engine::RoutineHandle _openUI;
    engine::Ref<engine::Image> circleLoading;
    std::string machine_upgrade_name;
    engine::Ref<engine::Text> moneyTxtSpeed;
    engine::Ref<engine::Text> moneyTxtCapasity;
    engine::Ref<engine::Text> Level_TxtSpeed;
    engine::Ref<engine::Text> Level_TxtCapasity;
    engine::Ref<MachineController> machineController;
    int machineMaxStackCountStartValue = 12;
    engine::Ref<AddMaterialToMachine> addMaterialToMachine;
    engine::Ref<engine::ParticleSystem> upgradeVfx;

    static void Describe(engine::Fields<MachineUpgradeUIOpener>& f);

    void BuyUpgradeSpeed();
    void MaxFollowerCapasityUpgrade();
    void OnTriggerEnable();
    void UpdateTheButtonIntercatable();
    static int MoneyToBuy(int currentLevel);

    engine::Routine CheckIfUserStillOn();
    engine::Routine ResetSlider();

    // The saved levels of this station's machine.
    int SpeedLevel();
    int CapacityLevel();

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    std::string SpeedKey() const { return "upgSpeed" + machine_upgrade_name; }
    std::string SpeedUpgradeKey() const { return "speedUpgrade" + machine_upgrade_name; }
    std::string CapacityLevelKey() const { return "maxCollectedLevel" + machine_upgrade_name; }
    std::string CapacityKey() const { return "maxCollected" + machine_upgrade_name; }

    // The buy button of a kind sits on the parent object of that kind's price text.
    static engine::Button* ButtonOf(const engine::Ref<engine::Text>& priceText);
    static void SetButton(const engine::Ref<engine::Text>& priceText, bool interactable);
    static void Show(const engine::Ref<engine::Text>& label, const std::string& text);
    // The price label of a kind at `level`: "MAX" with the button off past the last level.
    void ShowPrice(const engine::Ref<engine::Text>& priceText, int level);
    void ApplyCapacity(int level);
    void SetFill(float amount);
};
