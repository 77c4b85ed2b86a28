/*
 * Turns raw items into finished parts one at a time and keeps the counts of both piles in the
 * progress store. A repeating poll sends the newest raw item to the mouth; its landing starts the
 * slide and the press animation, the animation's event creates the part, and PartOnPile adds it to
 * the output pile and frees the machine. The flags isMachineWorking, itemInPress_ and partMade_
 * mark the stage reached, and SavePiles reads two of them to count the item that lies on neither
 * pile.
 */
#include "game/production/MachineController.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/tween/TweenManager.h"
#include "game/core/TagManager.h"
#include "game/player/ItemHandOver.h"
#include "game/player/StackSystem.h"
#include "game/production/AddMaterialToMachine.h"
#include "game/production/GetMaterialFromMachine.h"
#include "game/production/UVAnimationMachine.h"
#include "engine/audio/AudioSource.h"
#include "engine/routine/Coroutine.h"
#include "engine/store/SavedValue.h"
#include "game/core/Sounds.h"
#include "game/core/UISecondManager.h"
#include "game/economy/BuyZoneReveal.h"
#include "game/player/ItemController.h"
#include "game/production/MachineUpgradeUIOpener.h"
#include "game/production/TruckController.h"

#include <algorithm>

namespace {

constexpr float kJumpHeight = 0.5f;

} // namespace

void MachineController::Describe(engine::Fields<MachineController>& f) {
    f.Field("convertedMaterials", &MachineController::convertedMaterials)
        .Field("material_machine_enter_pos", &MachineController::material_machine_enter_pos)
        .Field("firstBox", &MachineController::firstBox)
        .Field("timePerProduce", &MachineController::timePerProduce)
        .Field("stackFinishZposIncreaser", &MachineController::stackFinishZposIncreaser)
        .Field("particle1", &MachineController::particle1)
        .Field("particle2", &MachineController::particle2)
        .Field("maxUI", &MachineController::maxUI);
    f.State("isMachineWorking", &MachineController::isMachineWorking)
        .State("convertingItem", &MachineController::convertingItem);
    f.Method("MachineUpgradeUpdate", &MachineController::MachineUpgradeUpdate);
}

void MachineController::OnCreate() {
    engine::SceneObject& o = Owner();
    // While the machine is being created its children are not yet marked active in the
    // hierarchy (the world activates a tree from its root down), so the look-ups include them.
    constexpr bool kWholeTree = true;
    _stackSystem = o.GetComponent<StackSystem>();
    anim = o.GetComponentInChildren<engine::Animator>(kWholeTree);
    _addMaterialToMachine = o.GetComponentInChildren<AddMaterialToMachine>(kWholeTree);
    _getMaterialFromMachine = o.GetComponentInChildren<GetMaterialFromMachine>(kWholeTree);
    // Most of the machine's cycle runs on tween callbacks, and this poll only begins a new one: it
    // returns at once while an item is in work, the input is empty or the output is full.
    InvokeRepeating([this] { MachineStartedWorking(); }, kFirstPoll, kPollPeriod);
    // Speed upgrades add to the press's own speed, read before the upgrade station applies any.
    if (const engine::Animator* press = anim.Get())
        animStartValue = press->GetFloat(TagManager::ANIM_SPEED_FLOAT);
    _uvAnimation = o.GetComponentInChildren<UVAnimationMachine>(kWholeTree);
}

void MachineController::OnFirstFrame() {
    StartRoutine(RestorePiles());
}

namespace {

// Entries whose object was destroyed are left out, so that they do not come back as real items on
// the next load.
int LiveCount(const std::vector<engine::Ref<engine::SceneObject>>& pile) {
    return static_cast<int>(std::count_if(pile.begin(), pile.end(), [](const auto& item) { return bool(item); }));
}

} // namespace

// The key is built from the object's name, so machines sharing a store need different names, and
// renaming one detaches it from its saved count.
std::string MachineController::InputKey() const {
    return kInputKey + Owner().name;
}

std::string MachineController::OutputKey() const {
    return kOutputKey + Owner().name;
}

void MachineController::SavePiles() {
    // Until the saved piles have been laid, the lists hold less than the store does, and saving
    // them would overwrite the real counts.
    if (!pilesRestored_) return;
    // The item in work counts as raw until its part exists, then as a part. With 3 raw items
    // waiting, 5 parts out and one in work, the store gets 4 and 5 before the press event, and 3
    // and 6 after it.
    const bool inPress = isMachineWorking && convertingItem && !partMade_;
    const bool partOnItsWay = isMachineWorking && partMade_;
    const GetMaterialFromMachine* output = _getMaterialFromMachine.Get();
    engine::ProgressStore& store = GetWorld().Store();
    store.SetInt(InputKey(), LiveCount(convertedMaterials) + (inPress ? 1 : 0));
    store.SetInt(OutputKey(), (output ? LiveCount(output->singleMaterial) : 0) + (partOnItsWay ? 1 : 0));
}

// Raw items have no template on the machine itself, so one is borrowed from the trucks: the first
// package whose kind equals the input zone's level. The search covers inactive objects too. Null
// means no truck carries that kind.
engine::SceneObject* MachineController::RawMaterialTemplate() const {
    const AddMaterialToMachine* input = _addMaterialToMachine.Get();
    if (!input) return nullptr;
    std::vector<TruckController*> trucks;
    for (const engine::SceneObject* root : GetWorld().Roots()) root->GetComponentsInChildren(trucks, true);
    for (const TruckController* truck : trucks) {
        engine::SceneObject* package = truck->materialPrefab.Get();
        const ItemController* item = package ? package->GetComponent<ItemController>() : nullptr;
        if (item && item->SecondItems() == input->levelMachine) return package;
    }
    return nullptr;
}

engine::Routine MachineController::RestorePiles() {
    // A bought machine comes back on a load as it came when bought: from zero size, growing into
    // place from its first frame on. The piles are laid where they lie at full size.
    co_await engine::Wait(kRevealScaleIn);
    co_await engine::NextFrame{};
    engine::World& world = GetWorld();
    engine::ProgressStore& store = world.Store();
    AddMaterialToMachine* input = _addMaterialToMachine.Get();
    GetMaterialFromMachine* output = _getMaterialFromMachine.Get();
    // A pile never holds more than the input's capacity with every capacity upgrade bought.
    const int most = (input ? input->maxConvertedMaterial : 0) + 2 * MachineUpgradeUIOpener::kMaxLevel;
    // The bounds keep a bad stored number from turning into a flood of objects.
    const int raw = engine::BoundedSavedInt(store, InputKey(), 0, 0, most);
    const int parts = engine::BoundedSavedInt(store, OutputKey(), 0, 0, most);

    StackSystem* inputGrid = input ? input->_stackSystem.Get() : nullptr;
    // Asks the input's object directly when the zone has not filled in its own reference.
    if (!inputGrid && input) inputGrid = input->Owner().GetComponent<StackSystem>();
    engine::SceneObject* inputDrop = inputGrid ? inputGrid->materialDropPos.Get() : nullptr;
    // The search through the whole world is made only when there is something to restore.
    engine::SceneObject* rawTemplate = raw > 0 ? RawMaterialTemplate() : nullptr;
    if (raw > 0 && (!inputDrop || !rawTemplate))
        world.log.Warning(Owner().Path() + " (MachineController): " + std::to_string(raw) +
                          " saved raw materials have no input pile or template to go to; they are dropped");
    if (inputDrop && rawTemplate) {
        UISecondManager* hub = UISecondManager::instance();
        engine::SceneObject* parent = hub ? hub->boxParent.Get() : nullptr;
        for (int i = 0; i < raw; ++i) {
            engine::SceneObject& item =
                world.Instantiate(*rawTemplate, inputDrop->Position(), engine::kIdentityRotation, parent);
            convertedMaterials.emplace_back(&item);
            // Each item is created at the drop point's present position before the grid is told of
            // it, so this call belongs inside the loop and after Instantiate.
            inputGrid->DropPointHandle();
        }
    }

    StackSystem* outputGrid = _stackSystem.Get();
    engine::SceneObject* outputDrop = outputGrid ? outputGrid->materialDropPos.Get() : nullptr;
    engine::SceneObject* part = firstBox.Get();
    if (parts > 0 && (!outputDrop || !part || !output))
        world.log.Warning(Owner().Path() + " (MachineController): " + std::to_string(parts) +
                          " saved parts have no output pile or template to go to; they are dropped");
    if (outputDrop && part && output) {
        for (int i = 0; i < parts; ++i) {
            engine::SceneObject& made = world.Instantiate(*part, outputDrop->Position(), engine::kIdentityRotation, nullptr);
            output->singleMaterial.emplace_back(&made);
            outputGrid->DropPointHandle();
        }
    }
    // Must be set before the save, which otherwise returns early. The save also takes in what was
    // dropped while the routine waited: 3 restored and 2 new items are stored as 5.
    pilesRestored_ = true;
    SavePiles();
    // The full signs follow piles laid here; an empty machine's signs are left as they are.
    if (raw > 0 && input) input->CheckMax();
    if (parts > 0) CheckMax();
}

bool MachineController::CheckMax() {
    const GetMaterialFromMachine* output = _getMaterialFromMachine.Get();
    const AddMaterialToMachine* input = _addMaterialToMachine.Get();
    // A missing zone answers full, so the poll does not start an item whose part would have no
    // pile to go to.
    if (!output || !input) return true;
    const bool full = static_cast<int>(output->singleMaterial.size()) >= input->maxConvertedMaterial;
    if (engine::SceneObject* sign = maxUI.Get()) sign->SetActive(full);
    return full;
}

void MachineController::MachineStartedWorking() {
    // CheckMax comes last because it also switches the sign; the poll reaches it only when the
    // machine is idle and has raw material.
    if (isMachineWorking || convertedMaterials.empty() || CheckMax()) return;
    AddMaterialToMachine* input = _addMaterialToMachine.Get();
    StackSystem* inputGrid = input ? input->_stackSystem.Get() : nullptr;
    engine::SceneObject* mouth = material_machine_enter_pos.Get();
    if (!inputGrid || !mouth) return;

    // The newest item goes first, from the same end where the input zone adds, so the rest of the
    // pile keeps its order.
    engine::Ref<engine::SceneObject> item = convertedMaterials.back();
    convertedMaterials.pop_back();
    inputGrid->SetTheStackPositonBack(convertedMaterials);
    // An item destroyed while it lay on the pile leaves only its place; the next poll goes on.
    if (!item) return;
    // The item may still be in its drop onto the input pile.
    ItemHandOver::Take(*item, item->Parent());
    // The stage is reset before SavePiles, which needs these flags to go on counting the item that
    // has just left the pile.
    isMachineWorking = true;
    itemInPress_ = false;
    partMade_ = false;
    convertingItem = item;
    SavePiles();
    const engine::Ref<MachineController> self(this);
    GetWorld().Tweens().Jump(item, mouth->Position(), kJumpHeight, 1, kMouthJumpDuration).OnComplete([self] {
        if (MachineController* machine = self.Get()) machine->MaterialGoingToProcess();
    });
}

void MachineController::SetBeltRunning(bool running) {
    if (UVAnimationMachine* belt = _uvAnimation.Get()) belt->Stopper(running ? 1 : 0);
}

void MachineController::MaterialGoingToProcess() {
    SetBeltRunning(true);
    // The pile lost an item when the poll took this one, so the full sign may now go off.
    if (AddMaterialToMachine* input = _addMaterialToMachine.Get()) input->CheckMax();
    if (engine::ParticleSystem* fx = particle1.Get()) fx->Play();
    if (engine::Animator* press = anim.Get()) press->SetBool(TagManager::WALKING_BOOL_ANIM, true);
    engine::SceneObject* item = convertingItem.Get();
    engine::SceneObject* mouth = material_machine_enter_pos.Get();
    if (!item || !mouth) return;
    // From here on the press event is accepted; one that comes while the item is still jumping to
    // the mouth is ignored.
    itemInPress_ = true;
    if (auto* outline = item->GetComponentInChildren<engine::Outline>()) outline->SetEnabled(false);
    const engine::Ref<engine::SceneObject> itemRef(item);
    GetWorld()
        .Tweens()
        .Position(itemRef, mouth->Position() + engine::vec3(kSlideInDistance, 0.0f, 0.0f), timePerProduce)
        .OnComplete([itemRef] {
            // The item is hidden and not destroyed, because Press_Finished needs its position and
            // PartOnPile arranges its removal.
            engine::SceneObject* raw = itemRef.Get();
            engine::SceneObject* look = raw ? raw->GetChild(0) : nullptr;
            if (auto* mesh = look ? look->GetComponent<engine::Renderer>() : nullptr) mesh->SetEnabled(false);
        });
}

void MachineController::Press_Finished() {
    // The animation can send its event with nothing in the press, or more than once for one item.
    // Clearing itemInPress_ below makes one item give one part.
    if (!isMachineWorking || !itemInPress_) return;
    engine::SceneObject* raw = convertingItem.Get();
    engine::SceneObject* product = firstBox.Get();
    if (!raw || !product) return;
    itemInPress_ = false;
    engine::AudioSource::PlayFrom(*this, Sounds::kPress);
    engine::World& world = GetWorld();
    // The part appears where the raw item is at this moment, so it seems to come out of it.
    engine::SceneObject& part =
        world.Instantiate(*product, raw->Position(), engine::kIdentityRotation, nullptr);
    newBox = &part;
    // Set before the save, so that the item in work moves from the input count to the output
    // count.
    partMade_ = true;
    SavePiles();
    if (engine::ParticleSystem* fx = particle2.Get()) fx->Play();
    const engine::Ref<MachineController> self(this);
    const engine::Ref<engine::SceneObject> partRef(&part);
    const engine::Ref<engine::SceneObject> rawRef(raw);
    // The offset is applied along x, whatever the field's name suggests.
    world.Tweens()
        .Position(partRef, part.Position() + engine::vec3(stackFinishZposIncreaser, 0.0f, 0.0f),
                  timePerProduce)
        .OnComplete([self, partRef, rawRef] {
            if (MachineController* machine = self.Get()) machine->PartOnPile(partRef, rawRef);
        });
}

// Starts the part's last jump and frees the machine without waiting for the landing. The raw item
// is passed in because convertingItem may already be the next one when the landing callback runs.
void MachineController::PartOnPile(engine::Ref<engine::SceneObject> part,
                                   engine::Ref<engine::SceneObject> rawItem) {
    StackSystem* grid = _stackSystem.Get();
    GetMaterialFromMachine* output = _getMaterialFromMachine.Get();
    engine::SceneObject* drop = grid ? grid->materialDropPos.Get() : nullptr;
    if (part && drop) {
        const engine::Ref<MachineController> self(this);
        GetWorld()
            .Tweens()
            .Jump(part, drop->Position(), kJumpHeight, 1, kOutputJumpDuration)
            .OnComplete([self, rawItem] {
                MachineController* machine = self.Get();
                if (!machine) return;
                machine->SetBeltRunning(false);
                if (engine::SceneObject* raw = rawItem.Get())
                    machine->GetWorld().Destroy(*raw, kRawItemLifetime);
            });
        // The part is listed while still in the air, so CheckMax counts it and the player can take
        // it before it lands.
        if (output) output->singleMaterial.push_back(part);
        grid->DropPointHandle();
    }
    // The machine is free again even if its part could not be placed, so it never stalls.
    isMachineWorking = false;
    partMade_ = false;
    // Saved after the part is listed and the flags are cleared: 4 parts and one on its way become
    // 5 and none, so the stored count stays at 5.
    SavePiles();
    if (engine::Animator* press = anim.Get()) press->SetBool(TagManager::WALKING_BOOL_ANIM, false);
}

// The level is added to the speed read at creation and not to the present one, so repeated calls
// do not add up: a start of 1 at level 2 gives 3 each time.
void MachineController::MachineUpgradeUpdate(int currentLevel) {
    if (engine::Animator* press = anim.Get())
        press->SetFloat(TagManager::ANIM_SPEED_FLOAT, animStartValue + static_cast<float>(currentLevel));
}
