/*
 * Keeps the carried items, their slots, the full marker, the back pallet and the saved list in
 * step. The first frame sets the capacity and then rebuilds the stack from the save; after that
 * AddItem and TakeItem change the list, hand the item over, move items to their slots and write
 * the save. AddItem also raises MaterialStackedEvent, through which CheckMax and CheckBackPalet
 * refresh what is shown. A key in the store selects pallet mode, which decides both the slot list
 * and the base capacity.
 */
#include "game/player/PlayerStackController.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/store/SavedValue.h"
#include "engine/render/ParticleSystem.h"
#include "engine/tween/TweenManager.h"
#include "game/core/Events.h"
#include "game/core/Haptics.h"
#include "game/core/UISecondManager.h"
#include "game/player/ItemHandOver.h"
#include "game/player/StackSlots.h"
#include "game/player/UpgradeCharacterSystem.h"
#include "engine/audio/AudioSource.h"
#include "game/core/Sounds.h"
#include "game/production/MachineController.h"
#include "game/production/TruckController.h"

#include <algorithm>
#include <string_view>

namespace {
// Two places per capacity level bought at the character desk (and at a station keyed alike).
int SavedBonus(engine::World& world) {
    return engine::BoundedSavedInt(world.Store(), "maxCollected", 0, 0,
                                   UpgradeCharacterSystem::kMostSavedCarryBonus);
}
}  // namespace

void PlayerStackController::Describe(engine::Fields<PlayerStackController>& f) {
    f.Field("stackPos", &PlayerStackController::stackPos)
        .Field("stackPosHeight", &PlayerStackController::stackPosHeight)
        .Field("stackTransform", &PlayerStackController::stackTransform)
        .Field("stackTransformPalet", &PlayerStackController::stackTransformPalet)
        .Field("followTransform", &PlayerStackController::followTransform)
        .Field("maxStackCountBase", &PlayerStackController::maxStackCountBase)
        .Field("maxStackCountBasePalet", &PlayerStackController::maxStackCountBasePalet)
        .Field("particleUpgrade", &PlayerStackController::particleUpgrade)
        .Field("palet", &PlayerStackController::palet)
        .Field("backPalet", &PlayerStackController::backPalet);
    f.State("stackedMaterials", &PlayerStackController::stackedMaterials)
        .State("maxStackCount", &PlayerStackController::maxStackCount);
    f.Method("MaxStackCountUpdated", &PlayerStackController::MaxStackCountUpdated)
        .Method("StackPositionHandler", &PlayerStackController::StackPositionHandler)
        .Method("CheckMax", &PlayerStackController::CheckMax)
        .Method("CheckBackPalet", &PlayerStackController::CheckBackPalet)
        .Method("UpgradedVfxEnable", &PlayerStackController::UpgradedVfxEnable);
}

void PlayerStackController::OnCreate() {
    instance_ = this;
}

void PlayerStackController::OnDestroy() {
    // Clears the shared reference only if it still points here, so a stack that has registered
    // since then keeps its place.
    if (instance_.Get() == this) instance_.Reset();
}

// Each Add has its matching Remove in OnDeactivate; without the pair, switching the object off and
// on would leave handlers registered twice.
void PlayerStackController::OnActivate() {
    Events::MaterialStackedEvent.Add({this, &PlayerStackController::CheckMax});
    Events::MaterialStackedEvent.Add({this, &PlayerStackController::CheckBackPalet});
    Events::UpgradedChar.Add({this, &PlayerStackController::UpgradedVfxEnable});
}

void PlayerStackController::OnDeactivate() {
    Events::MaterialStackedEvent.Remove({this, &PlayerStackController::CheckMax});
    Events::MaterialStackedEvent.Remove({this, &PlayerStackController::CheckBackPalet});
    Events::UpgradedChar.Remove({this, &PlayerStackController::UpgradedVfxEnable});
}

void PlayerStackController::OnFirstFrame() {
    const int bonus = SavedBonus(GetWorld());
    if (IsPaletMode()) {
        maxStackCount = maxStackCountBasePalet + bonus;
        if (engine::SceneObject* p = palet.Get()) p->SetActive(true);
        if (auto* anim = Owner().GetComponentInChildren<engine::Animator>()) anim->SetTrigger("palet");
    } else {
        maxStackCount = maxStackCountBase + bonus;
    }
    // Needs the capacity set above: HasRoom is false while maxStackCount is 0, so an earlier call
    // would drop every saved item.
    RestoreStack();
}

void PlayerStackController::SaveStack() {
    // RestoreStack has not read the save yet, and writing now would replace the stored list with
    // the still unfilled one.
    if (!stackRestored_) return;
    std::string names;
    for (const auto& item : stackedMaterials) {
        const engine::SceneObject* o = item.Get();
        // An entry whose object is gone is left out of the save, though it still counts in
        // Count().
        if (!o) continue;
        if (!names.empty()) names += ',';
        names += o->name;
    }
    GetWorld().Store().SetString(kCarriedKey, names);
}

namespace {

// The template of a carried item by its name: the trucks' packages and the machines' parts are
// everything a stack can hold.
engine::SceneObject* CarriedTemplate(const engine::World& world, std::string_view name) {
    // Gathered over all scene roots before any name is compared. Trucks are searched first, so a
    // package wins over a machine part of the same name. The result is the template itself, to be
    // copied and not carried.
    std::vector<TruckController*> trucks;
    std::vector<MachineController*> machines;
    for (const engine::SceneObject* root : world.Roots()) {
        root->GetComponentsInChildren(trucks, true);
        root->GetComponentsInChildren(machines, true);
    }
    for (const TruckController* truck : trucks)
        if (engine::SceneObject* t = truck->materialPrefab.Get(); t && t->name == name) return t;
    for (const MachineController* machine : machines)
        if (engine::SceneObject* t = machine->firstBox.Get(); t && t->name == name) return t;
    return nullptr;
}

}  // namespace

void PlayerStackController::RestoreStack() {
    engine::World& world = GetWorld();
    const std::string saved = world.Store().GetString(kCarriedKey);
    std::vector<std::string> dropped;
    std::size_t at = 0;
    // Splits at commas and skips empty pieces: "A,,B" yields "A" at 0, an empty piece at 2 and "B"
    // at 3, then `at` becomes 5 and the loop ends. An empty save never enters it.
    while (at < saved.size()) {
        std::size_t end = saved.find(',', at);
        if (end == std::string::npos) end = saved.size();
        // The view points into `saved`, which must stay unchanged while the loop runs.
        const std::string_view name(saved.data() + at, end - at);
        at = end + 1;
        if (name.empty()) continue;
        // Room and slot are asked for anew with each name, so a dropped one leaves no gap: if X
        // has no template, "A,X,B" puts A on slot 0 and B on slot 1. With no slot left, the
        // template search is skipped.
        engine::SceneObject* slot = HasRoom() ? Slot(Count()) : nullptr;
        engine::SceneObject* original = slot ? CarriedTemplate(world, name) : nullptr;
        if (!original) {
            // Keeps the warning short however long the save is: five dropped names give three,
            // each cut to 40 characters, and a single "...".
            if (dropped.size() < 3) dropped.emplace_back(name.substr(0, 40));
            else if (dropped.size() == 3) dropped.emplace_back("...");
            continue;
        }
        engine::SceneObject& item = world.Instantiate(*original, slot->Position(), slot->Rotation(), slot);
        // Zero local position and identity rotation seat the copy exactly on its slot at once,
        // with no jump to wait for.
        item.SetLocalPosition(engine::vec3(0.0f));
        item.SetLocalRotation(engine::kIdentityRotation);
        stackedMaterials.emplace_back(&item);
    }
    if (!dropped.empty()) {
        std::string list;
        for (const auto& d : dropped) list += (list.empty() ? "" : ", ") + d;
        world.log.Warning("save: \"" + std::string(kCarriedKey) + "\" holds items the player cannot carry now (" +
                          list + "): a full stack or no such item in the factory; they are dropped");
    }
    // Set before the call below, which would otherwise return without writing. That write also
    // removes the dropped names from the save, so they are not reported again next run.
    stackRestored_ = true;
    SaveStack();
    if (stackedMaterials.empty()) return;
    // As a pickup would show them, without its pulse: the load is not a pickup.
    CheckBackPalet();
    if (UISecondManager* hub = UISecondManager::instance())
        if (engine::SceneObject* marker = hub->max_UI.Get()) marker->SetActive(Count() >= maxStackCount);
}

bool PlayerStackController::IsPaletMode() {
    return GetWorld().Store().HasKey("PaletSistemi");
}

const std::vector<engine::Ref<engine::SceneObject>>& PlayerStackController::ActiveSlots() {
    return IsPaletMode() ? stackTransformPalet : stackTransform;
}

engine::SceneObject* PlayerStackController::Slot(int index) {
    return StackSlots::At(ActiveSlots(), index);
}

// The capacity is a stored number, unlike the mode, so this must run after the bonus or the mode
// changes. With the default bases, a bonus of 2 gives 8 places, or 22 in pallet mode.
void PlayerStackController::MaxStackCountUpdated() {
    const int base = IsPaletMode() ? maxStackCountBasePalet : maxStackCountBase;
    maxStackCount = base + SavedBonus(GetWorld());
}

void PlayerStackController::StackPositionHandler() {
    // Slots come from the mode in force now, so a call after a mode change moves the whole stack
    // to the other list.
    StackSlots::Reseat(GetWorld(), stackedMaterials, ActiveSlots());
}

void PlayerStackController::CheckMax() {
    // Comes before the hub check, so the pulse is given even when there is no marker to show.
    GameHaptics::Pulse(GetWorld(), 10);
    UISecondManager* hub = UISecondManager::instance();
    if (!hub) return;
    if (engine::SceneObject* marker = hub->max_UI.Get()) marker->SetActive(Count() >= maxStackCount);
}

void PlayerStackController::CheckBackPalet() {
    engine::SceneObject* back = backPalet.Get();
    if (!back) return;
    // Shown only for a non-empty stack outside pallet mode, where `palet` is used instead.
    back->SetActive(!IsPaletMode() && Count() > 0);
}

void PlayerStackController::UpgradedVfxEnable() {
    if (engine::ParticleSystem* fx = particleUpgrade.Get()) fx->Play();
}

bool PlayerStackController::AddItem(engine::SceneObject& item, float jumpDuration) {
    if (!HasRoom()) return false;
    engine::SceneObject* slot = Slot(Count());
    // The slot list may be shorter than the capacity; refusing here leaves the item with its old
    // owner, untouched.
    if (!slot) return false;
    ItemHandOver::Take(item, slot);
    stackedMaterials.emplace_back(&item);
    // The item is already appended, so Count() - 1 is its own index: 0 for the first one carried.
    engine::AudioSource::PlayFrom(*this, Sounds::kPickup, Sounds::RunPitch(Count() - 1));
    // Raised after the append because CheckMax and CheckBackPalet read Count(); earlier, the item
    // that fills the stack would not turn the marker on.
    Events::MaterialStackedEvent.Invoke();
    // Has to follow ItemHandOver::Take, which ends all tweens on the item and would end this jump
    // as well.
    StackSlots::JumpHome(GetWorld(), item, jumpDuration);
    SaveStack();
    return true;
}

bool PlayerStackController::TakeItem(engine::SceneObject& item, engine::SceneObject* newParent) {
    // Removed before the hand-over, so completions run by Take already see the list without it. An
    // item that is not carried keeps its parent and its tweens.
    if (!StackSlots::Remove(stackedMaterials, item)) return false;
    ItemHandOver::Take(item, newParent);
    // Items above the gap now have an index one lower: taking index 1 of four moves those at 2 and
    // 3 to slots 1 and 2.
    StackPositionHandler();
    SaveStack();
    return true;
}
