#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "game/core/VoidEvent.h"

#include <memory>

namespace engine {
class SceneObject;
class Text;
class Slider;
class Button;
} // namespace engine

class PlayerMovement;
class PlayerStackController;

// The character's upgrade desk: while the player stands in it, a panel offers a capacity level
// (+2 carried items) and a speed level (+0.25 walking speed), four of each at fixed prices.
// Each button is the parent of its price label.
class UpgradeCharacterSystem : public engine::Component {
public:
    using VoidEvent = EventScripts::GameAssets::GameEvents::VoidEvent;

    engine::Ref<PlayerMovement> _playerMovement;
    engine::Ref<PlayerStackController> _playerStackController;
    engine::Ref<engine::Text> moneyTxtSpeed;
    engine::Ref<engine::Text> moneyTxtCapasity;
    engine::Ref<engine::SceneObject> uiOpen;
    engine::Ref<engine::Slider> sliderSpeed;
    engine::Ref<engine::Slider> sliderCapacity;
    std::shared_ptr<VoidEvent> upgradeDeskEvent;

    static constexpr int kMaxLevel = 4;
    // The most a save's "maxCollected..." carry bonus can be: the desk adds 2 a level (8), and a
    // machine station whose name is empty or "AI" writes the same keys (2 a level, 10 more). Far
    // beyond is damage, bounded on read.
    static constexpr int kMostSavedCarryBonus = 100;

    static void Describe(engine::Fields<UpgradeCharacterSystem>& f);

    void SpeedUpgrade();
    void MaxFollowerCapasityUpgrade();
    // The money below which a level's button goes off.
    int MoneyToBuy(int currentLevel);
    // What the next level costs from `currentLevel` (0..3); 0 where there is none to buy.
    static int Price(int currentLevel);

    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;

private:
    int SpeedLevel();
    int CapacityLevel();
    int Money();
    void Pay(int price);
    void RefreshInteractable();
    // Shows a level on its panel: the slider, then the price or "MAX" (which also turns the
    // button off).
    void ShowLevel(engine::Slider* slider, engine::Text* label, int level);
    static engine::Button* ButtonOf(engine::Text* label);
    static void TurnOff(engine::Text* label);
};
