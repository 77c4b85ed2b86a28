/*
 * Sells speed and capacity levels to the player at a desk. Entering the trigger switches both
 * buttons on, shows the saved levels, switches off what can't be afforded and remembers the
 * visitor's components. A purchase then checks level and money, pays, writes the new values to the
 * progress store, notifies the remembered component and redraws the panel. Levels are read from
 * the store each time rather than cached here, so the store must be written before anything is
 * refreshed. Leaving hides the panel and raises the desk's event.
 */
#include "game/player/UpgradeCharacterSystem.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/store/SavedValue.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/Events.h"
#include "game/core/TagManager.h"
#include "game/core/UISecondManager.h"
#include "game/player/PlayerMovement.h"
#include "game/player/PlayerStackController.h"
#include "engine/audio/AudioSource.h"
#include "game/core/Sounds.h"

#include <initializer_list>
#include <string>

namespace {

constexpr const char* kMaxText = "MAX";

} // namespace

void UpgradeCharacterSystem::Describe(engine::Fields<UpgradeCharacterSystem>& f) {
    f.Field("moneyTxtSpeed", &UpgradeCharacterSystem::moneyTxtSpeed)
        .Field("moneyTxtCapasity", &UpgradeCharacterSystem::moneyTxtCapasity)
        .Field("uiOpen", &UpgradeCharacterSystem::uiOpen)
        .Field("sliderSpeed", &UpgradeCharacterSystem::sliderSpeed)
        .Field("sliderCapacity", &UpgradeCharacterSystem::sliderCapacity)
        .Field("upgradeDeskEvent", &UpgradeCharacterSystem::upgradeDeskEvent);
    f.Method("SpeedUpgrade", &UpgradeCharacterSystem::SpeedUpgrade)
        .Method("MaxFollowerCapasityUpgrade", &UpgradeCharacterSystem::MaxFollowerCapasityUpgrade);
}

// Indexed by the level already owned, so the first purchase, from level 0, costs 50 and the
// fourth, from level 3, costs 500.
int UpgradeCharacterSystem::Price(int currentLevel) {
    switch (currentLevel) {
    case 0: return 50;
    case 1: return 150;
    case 2: return 250;
    case 3: return 500;
    default: return 0;
    }
}

int UpgradeCharacterSystem::MoneyToBuy(int currentLevel) {
    switch (currentLevel) {
    case 4: return 500;
    case 5: return 600;
    // Below the top level the threshold equals the price, so a button stays on exactly when the
    // next level can be paid for.
    default: return Price(currentLevel);
    }
}

// The speed level is kept as a float; its whole part counts.
int UpgradeCharacterSystem::SpeedLevel() {
    // The cast drops the fraction: a stored 2.9 counts as level 2.
    return static_cast<int>(engine::BoundedSavedFloat(GetWorld().Store(), "upgradeSpeed", 0.0f, 0.0f,
                                                      static_cast<float>(kMaxLevel)));
}

int UpgradeCharacterSystem::CapacityLevel() {
    return engine::BoundedSavedInt(GetWorld().Store(), "maxCollectedLevel", 0, 0, kMaxLevel);
}

// Without a scene hub nothing can be paid, so nothing counts as affordable.
int UpgradeCharacterSystem::Money() {
    UISecondManager* hub = UISecondManager::instance();
    return hub ? hub->ScoreCheck() : 0;
}

void UpgradeCharacterSystem::Pay(int price) {
    // The score hub has one call for changes, so a payment is a negative addition.
    if (UISecondManager* hub = UISecondManager::instance()) hub->ScoreAdd(-price);
    engine::AudioSource::PlayFrom(*this, Sounds::kUpgrade);
}

// Reaches the button through the label's parent, so moving a label elsewhere in the hierarchy cuts
// its button off from this code. Gives null when the label or its parent is missing.
engine::Button* UpgradeCharacterSystem::ButtonOf(engine::Text* label) {
    if (!label) return nullptr;
    engine::SceneObject* parent = label->Owner().Parent();
    return parent ? parent->GetComponent<engine::Button>() : nullptr;
}

void UpgradeCharacterSystem::TurnOff(engine::Text* label) {
    if (engine::Button* button = ButtonOf(label)) button->SetInteractable(false);
}

// Either widget may be null and the other is still updated. At level 4 the slider is full and the
// text is MAX; at level 2 the text is 250.
void UpgradeCharacterSystem::ShowLevel(engine::Slider* slider, engine::Text* label, int level) {
    if (slider) slider->SetValue(static_cast<float>(level));
    if (level >= kMaxLevel) {
        TurnOff(label);
        if (label) label->SetText(kMaxText);
    } else if (label) {
        label->SetText(std::to_string(Price(level)));
    }
}

// Only ever turns buttons off. Both are checked after either purchase because they draw on the
// same money; turning them on again is left to OnTriggerEnter.
void UpgradeCharacterSystem::RefreshInteractable() {
    const int money = Money();
    if (money < MoneyToBuy(SpeedLevel())) TurnOff(moneyTxtSpeed.Get());
    if (money < MoneyToBuy(CapacityLevel())) TurnOff(moneyTxtCapasity.Get());
}

void UpgradeCharacterSystem::SpeedUpgrade() {
    engine::Text* label = moneyTxtSpeed.Get();
    engine::Slider* slider = sliderSpeed.Get();
    const int level = SpeedLevel();
    if (slider) slider->SetValue(static_cast<float>(level));
    // This must come before the price check: Price gives 0 at the top level, which any balance
    // that isn't negative would cover.
    if (level >= kMaxLevel) {
        ShowLevel(slider, label, level);
        return;
    }
    const int price = Price(level);
    if (Money() < price) {
        TurnOff(label);
        return;
    }
    Pay(price);
    engine::ProgressStore& store = GetWorld().Store();
    store.SetFloat("upgradeSpeed", static_cast<float>(level + 1));
    // Worked out from the level before the purchase: level 0 stores 0.25 and level 3 stores 1.0.
    store.SetFloat("speedUpgrade", static_cast<float>(level) * 0.25f + 0.25f);
    // Called after both values are stored, so that reading them back from here on finds the new
    // ones.
    if (PlayerMovement* movement = _playerMovement.Get()) movement->SpeedUpdated();
    // With 160 money at level 0, paying 50 leaves 110; the next level costs 150, so the button
    // goes off while the label moves on to 150.
    RefreshInteractable();
    Events::UpgradedChar.Invoke();
    ShowLevel(sliderSpeed.Get(), moneyTxtSpeed.Get(), SpeedLevel());
}

void UpgradeCharacterSystem::MaxFollowerCapasityUpgrade() {
    engine::Text* label = moneyTxtCapasity.Get();
    engine::Slider* slider = sliderCapacity.Get();
    const int level = CapacityLevel();
    if (slider) slider->SetValue(static_cast<float>(level));
    if (level >= kMaxLevel) ShowLevel(slider, label, level);
    if (Money() < MoneyToBuy(level)) {
        TurnOff(label);
        return;
    }
    // With 500 or more in hand at the top level the money check passes, and this line is what
    // stops a free purchase.
    if (level >= kMaxLevel) return;
    Pay(Price(level));
    engine::ProgressStore& store = GetWorld().Store();
    store.SetInt("maxCollectedLevel", level + 1);
    // The bonus is added to what is stored instead of being derived from the level, so amounts
    // written under the same key elsewhere are kept.
    const int bonus = engine::BoundedSavedInt(store, "maxCollected", 0, 0, kMostSavedCarryBonus);
    store.SetInt("maxCollected", bonus + 2);
    if (PlayerStackController* stack = _playerStackController.Get()) stack->MaxStackCountUpdated();
    RefreshInteractable();
    Events::UpgradedChar.Invoke();
    ShowLevel(sliderCapacity.Get(), moneyTxtCapasity.Get(), CapacityLevel());
}

void UpgradeCharacterSystem::OnFirstFrame() {
    engine::ProgressStore& store = GetWorld().Store();
    // Seeds the level only when the key is absent, so saved progress is left alone.
    if (!store.HasKey("maxCollectedLevel")) store.SetInt("maxCollectedLevel", 0);
}

void UpgradeCharacterSystem::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject& visitor = other.Owner();
    if (!visitor.CompareTag(TagManager::PLAYER_TAG)) return;

    // Both buttons go on first because the steps below can only turn them off; otherwise a button
    // disabled on an earlier visit would stay off even with enough money.
    for (engine::Text* label : {moneyTxtSpeed.Get(), moneyTxtCapasity.Get()})
        if (engine::Button* button = ButtonOf(label)) button->SetInteractable(true);

    const int money = Money();
    const int speedLevel = SpeedLevel();
    ShowLevel(sliderSpeed.Get(), moneyTxtSpeed.Get(), speedLevel);
    if (money < MoneyToBuy(speedLevel)) TurnOff(moneyTxtSpeed.Get());
    const int capacityLevel = CapacityLevel();
    ShowLevel(sliderCapacity.Get(), moneyTxtCapasity.Get(), capacityLevel);
    if (money < MoneyToBuy(capacityLevel)) TurnOff(moneyTxtCapasity.Get());

    // The trigger may be touched by a collider on a child object, so the components are looked up
    // through its parents. A purchase notifies whichever were found here.
    _playerMovement = visitor.GetComponentInParent<PlayerMovement>();
    _playerStackController = visitor.GetComponentInParent<PlayerStackController>();
    if (engine::SceneObject* panel = uiOpen.Get()) panel->SetActive(true);
}

void UpgradeCharacterSystem::OnTriggerExit(engine::Collider& other) {
    if (!other.Owner().CompareTag(TagManager::PLAYER_TAG)) return;
    if (engine::SceneObject* panel = uiOpen.Get()) panel->SetActive(false);
    if (VoidEvent* event = upgradeDeskEvent.get()) event->Raise();
}
