/*
 * Sells a machine's speed and capacity levels at a station the player stands on. The player's
 * enter starts a routine that refreshes labels and buttons, fills a ring and then shows the panel;
 * the exit hides the panel and starts a second routine that stops the fill and drains the ring.
 * Levels live in the progress store, not in fields: a refresh or a purchase reads them from there
 * and passes them on to the machine, its press animator or its input limit. OnCreate has to come
 * before the first refresh, since it finds the machine and creates missing keys.
 */
#include "game/production/MachineUpgradeUIOpener.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/store/SavedValue.h"
#include "game/player/UpgradeCharacterSystem.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/TagManager.h"
#include "game/core/UISecondManager.h"
#include "game/production/AddMaterialToMachine.h"
#include "game/production/MachineController.h"
#include "engine/audio/AudioSource.h"
#include "game/core/Sounds.h"

#include <algorithm>
#include <cmath>

namespace {

// Without a hub the balance reads as 0, which is below every price from level 0 to 5, so nothing
// can be bought.
int Money() {
    UISecondManager* hub = UISecondManager::instance();
    return hub ? hub->ScoreCheck() : 0;
}

// The hold starts inside a trigger report, where deltaTime is the physics step; the ring follows
// the frame time from its first step on.
float FrameTime(engine::World& world) {
    return world.time.unscaledDeltaTime;
}

// Does not check the balance; both purchases compare Money() with the price before they call it.
void Pay(int price) {
    if (UISecondManager* hub = UISecondManager::instance()) hub->ScoreAdd(-price);
}

} // namespace

// machineController and _openUI are not listed because the code sets them itself, the first in
// OnCreate and the second on the player's enter.
void MachineUpgradeUIOpener::Describe(engine::Fields<MachineUpgradeUIOpener>& f) {
    f.Field("uiSection", &MachineUpgradeUIOpener::uiSection)
        .Field("circleLoading", &MachineUpgradeUIOpener::circleLoading)
        .Field("machine_upgrade_name", &MachineUpgradeUIOpener::machine_upgrade_name)
        .Field("moneyTxtSpeed", &MachineUpgradeUIOpener::moneyTxtSpeed)
        .Field("moneyTxtCapasity", &MachineUpgradeUIOpener::moneyTxtCapasity)
        .Field("Level_TxtSpeed", &MachineUpgradeUIOpener::Level_TxtSpeed)
        .Field("Level_TxtCapasity", &MachineUpgradeUIOpener::Level_TxtCapasity)
        .Field("machineMaxStackCountStartValue", &MachineUpgradeUIOpener::machineMaxStackCountStartValue)
        .Field("addMaterialToMachine", &MachineUpgradeUIOpener::addMaterialToMachine)
        .Field("upgradeVfx", &MachineUpgradeUIOpener::upgradeVfx);
    f.Method("BuyUpgradeSpeed", &MachineUpgradeUIOpener::BuyUpgradeSpeed)
        .Method("MaxFollowerCapasityUpgrade", &MachineUpgradeUIOpener::MaxFollowerCapasityUpgrade)
        .Method("OnTriggerEnable", &MachineUpgradeUIOpener::OnTriggerEnable)
        .Method("UpdateTheButtonIntercatable", &MachineUpgradeUIOpener::UpdateTheButtonIntercatable);
}

// The price of going from currentLevel to the next one. The five purchases from level 0 cost 50 +
// 100 + 150 + 200 + 500 = 1000.
int MachineUpgradeUIOpener::MoneyToBuy(int currentLevel) {
    switch (currentLevel) {
    case 0: return 50;
    case 1: return 100;
    case 2: return 150;
    case 3: return 200;
    case 4: return 500;
    // Never charged, as both purchases stop at level 5; it is only compared with the balance
    // there.
    case 5: return 600;
    default: return 0;
    }
}

int MachineUpgradeUIOpener::SpeedLevel() {
    engine::ProgressStore& store = GetWorld().Store();
    const std::string key = SpeedKey();
    // Created as the integer 0, later written as a float by each purchase: both read as a level.
    if (store.TypeOf(key) == engine::ProgressStore::Type::Int)
        return engine::BoundedSavedInt(store, key, 0, 0, kMaxLevel);
    // The cast needs a whole number within the level range: a stored 3.0 gives level 3.
    return static_cast<int>(
        std::trunc(engine::BoundedSavedFloat(store, key, 0.0f, 0.0f, static_cast<float>(kMaxLevel))));
}

// Unlike the speed key, this one stays an integer after a purchase, so a single read is enough.
int MachineUpgradeUIOpener::CapacityLevel() {
    return engine::BoundedSavedInt(GetWorld().Store(), CapacityLevelKey(), 0, 0, kMaxLevel);
}

// Null when the text, its parent or the button on that parent is absent, so callers test the
// result.
engine::Button* MachineUpgradeUIOpener::ButtonOf(const engine::Ref<engine::Text>& priceText) {
    const engine::Text* text = priceText.Get();
    engine::SceneObject* holder = text ? text->Owner().Parent() : nullptr;
    return holder ? holder->GetComponent<engine::Button>() : nullptr;
}

void MachineUpgradeUIOpener::SetButton(const engine::Ref<engine::Text>& priceText, bool interactable) {
    if (engine::Button* button = ButtonOf(priceText)) button->SetInteractable(interactable);
}

void MachineUpgradeUIOpener::Show(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.Get()) t->SetText(text);
}

// Can turn the button off but never on; OnTriggerEnable does that. Level 4 still shows 500, level
// 5 shows MAX.
void MachineUpgradeUIOpener::ShowPrice(const engine::Ref<engine::Text>& priceText, int level) {
    if (level > kMaxLevel - 1) {
        SetButton(priceText, false);
        Show(priceText, "MAX");
    } else {
        Show(priceText, std::to_string(MoneyToBuy(level)));
    }
}

// Works from the start value and not from the current limit, so repeated calls do not add up. With
// a start value of 12, level 3 gives 18 and level 5 gives 22.
void MachineUpgradeUIOpener::ApplyCapacity(int level) {
    if (AddMaterialToMachine* input = addMaterialToMachine.Get())
        input->maxConvertedMaterial = machineMaxStackCountStartValue + 2 * level;
}

void MachineUpgradeUIOpener::SetFill(float amount) {
    if (engine::Image* ring = circleLoading.Get()) ring->SetFillAmount(amount);
}

void MachineUpgradeUIOpener::OnCreate() {
    machineController = Owner().GetComponentInParent<MachineController>();
    engine::ProgressStore& store = GetWorld().Store();
    // Only missing keys are written, so levels from an earlier run survive.
    if (!store.HasKey(CapacityLevelKey())) store.SetInt(CapacityLevelKey(), 0);
    if (!store.HasKey(SpeedKey())) store.SetInt(SpeedKey(), 0);
}

void MachineUpgradeUIOpener::OnFirstFrame() {
    OnTriggerEnable();
}

// Both buttons go on first because the later steps only turn them off, for the top level or for
// lack of money. With 120 in hand, speed at level 1 (100) stays on and capacity at level 2 (150)
// goes off.
void MachineUpgradeUIOpener::OnTriggerEnable() {
    SetButton(moneyTxtSpeed, true);
    SetButton(moneyTxtCapasity, true);
    const int money = Money();

    const int speed = SpeedLevel();
    Show(Level_TxtSpeed, std::to_string(speed));
    if (MachineController* machine = machineController.Get()) machine->MachineUpgradeUpdate(speed);
    ShowPrice(moneyTxtSpeed, speed);
    if (money < MoneyToBuy(speed)) SetButton(moneyTxtSpeed, false);

    const int capacity = CapacityLevel();
    Show(Level_TxtCapasity, std::to_string(capacity));
    ApplyCapacity(capacity);
    ShowPrice(moneyTxtCapasity, capacity);
    if (money < MoneyToBuy(capacity)) SetButton(moneyTxtCapasity, false);
}

// Both kinds draw on one balance, so a purchase of one can put the other out of reach: with 130,
// buying speed level 1 for 50 leaves 80, too little for a capacity upgrade at 100.
void MachineUpgradeUIOpener::UpdateTheButtonIntercatable() {
    const int money = Money();
    if (MoneyToBuy(SpeedLevel()) > money) SetButton(moneyTxtSpeed, false);
    if (MoneyToBuy(CapacityLevel()) > money) SetButton(moneyTxtCapasity, false);
}

void MachineUpgradeUIOpener::BuyUpgradeSpeed() {
    int speed = SpeedLevel();
    Show(Level_TxtSpeed, std::to_string(speed));
    // Tested before the price, because MoneyToBuy still returns 600 at level 5 and a rich player
    // would be charged.
    if (speed > kMaxLevel - 1) {
        ShowPrice(moneyTxtSpeed, speed);
        return;
    }
    const int price = MoneyToBuy(speed);
    if (Money() < price) {
        SetButton(moneyTxtSpeed, false);
        return;
    }
    Pay(price);
    engine::AudioSource::PlayFrom(*this, Sounds::kUpgrade);
    engine::ProgressStore& store = GetWorld().Store();
    store.SetFloat(SpeedKey(), static_cast<float>(speed + 1));
    // This separate key holds the level before the purchase plus a half: going from 2 to 3 stores
    // 2.5.
    store.SetFloat(SpeedUpgradeKey(), static_cast<float>(speed) + 0.5f);
    // Read back through the bounds, so the label and the press use the value a later load would
    // give.
    speed = SpeedLevel();
    Show(Level_TxtSpeed, std::to_string(speed));
    // A purchase sets the press to level + 1 while a refresh uses the press's own speed + level;
    // the two agree for a press whose graph starts at 1.
    if (MachineController* machine = machineController.Get())
        if (engine::Animator* press = machine->anim.Get())
            press->SetFloat(TagManager::ANIM_SPEED_FLOAT, static_cast<float>(speed + 1));
    // Has to follow the write of the new level, so that the button is judged by the next price:
    // 100 after the purchase for 50.
    UpdateTheButtonIntercatable();
    if (engine::ParticleSystem* fx = upgradeVfx.Get()) fx->Play();
    ShowPrice(moneyTxtSpeed, speed);
}

void MachineUpgradeUIOpener::MaxFollowerCapasityUpgrade() {
    int capacity = CapacityLevel();
    Show(Level_TxtCapasity, std::to_string(capacity));
    // Does not return here, yet level 5 never reaches Pay: with less than 600 the money test
    // leaves, otherwise the level test after it does.
    if (capacity > kMaxLevel - 1) ShowPrice(moneyTxtCapasity, capacity);
    if (Money() < MoneyToBuy(capacity)) {
        SetButton(moneyTxtCapasity, false);
        return;
    }
    if (capacity > kMaxLevel - 1) return;
    Pay(MoneyToBuy(capacity));
    engine::AudioSource::PlayFrom(*this, Sounds::kUpgrade);
    engine::ProgressStore& store = GetWorld().Store();
    store.SetInt(CapacityLevelKey(), capacity + 1);
    const int bonus = engine::BoundedSavedInt(store, CapacityKey(), 0, 0, UpgradeCharacterSystem::kMostSavedCarryBonus);
    // Grows by 2 per purchase, the same step ApplyCapacity adds to the input limit per level; a
    // missing key counts as 0, so the first purchase stores 2.
    store.SetInt(CapacityKey(), bonus + 2);
    UpdateTheButtonIntercatable();
    capacity = CapacityLevel();
    Show(Level_TxtCapasity, std::to_string(capacity));
    ApplyCapacity(capacity);
    if (engine::ParticleSystem* fx = upgradeVfx.Get()) fx->Play();
    ShowPrice(moneyTxtCapasity, capacity);
}

// Does not look for the player itself; it is ResetSlider that stops it when the player leaves
// early. With frames of 0.25 s the ring shows 0.25, 0.5, 0.75 and 1, and the panel opens a frame
// after that.
engine::Routine MachineUpgradeUIOpener::CheckIfUserStillOn() {
    OnTriggerEnable();
    float elapsed = 0.0f;
    do {
        elapsed += FrameTime(GetWorld());
        SetFill(std::clamp(elapsed, 0.0f, 1.0f));
        co_await engine::NextFrame{};
    } while (elapsed < kHoldDuration);
    if (engine::SceneObject* panel = uiSection.Get()) panel->SetActive(true);
}

engine::Routine MachineUpgradeUIOpener::ResetSlider() {
    // Stopped first, or the fill would go on writing to the ring being drained and open the panel
    // after the player has left.
    StopRoutine(_openUI);
    float elapsed = 0.0f;
    do {
        elapsed += FrameTime(GetWorld());
        const float t = std::clamp(elapsed / kDrainDuration, 0.0f, 1.0f);
        // Scales the current fill, not the starting one, so the ring empties faster than linearly:
        // with 0.05 s frames a full ring goes to about 0.75, 0.375, 0.09 and 0. The last pass has
        // t at 1, which always ends on 0.
        if (engine::Image* ring = circleLoading.Get()) ring->SetFillAmount(ring->FillAmount() * (1.0f - t));
        co_await engine::NextFrame{};
    } while (elapsed < kDrainDuration);
    if (engine::SceneObject* panel = uiSection.Get()) panel->SetActive(false);
}

void MachineUpgradeUIOpener::OnTriggerEnter(engine::Collider& other) {
    if (!other.Owner().CompareTag(TagManager::PLAYER_TAG)) return;
    // The handle is kept so that ResetSlider can stop this routine.
    _openUI = StartRoutine(CheckIfUserStillOn());
}

void MachineUpgradeUIOpener::OnTriggerExit(engine::Collider& other) {
    if (!other.Owner().CompareTag(TagManager::PLAYER_TAG)) return;
    StartRoutine(ResetSlider());
    // Hides the panel at once instead of after the 0.2 s drain.
    if (engine::SceneObject* panel = uiSection.Get()) panel->SetActive(false);
}
