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
#include "game/core/Sounds.h"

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
    InvokeRepeating([this] { MachineStartedWorking(); }, kFirstPoll, kPollPeriod);
    // Speed upgrades add to the press's own speed, read before the upgrade station applies any.
    if (const engine::Animator* press = anim.Get())
        animStartValue = press->GetFloat(TagManager::ANIM_SPEED_FLOAT);
    _uvAnimation = o.GetComponentInChildren<UVAnimationMachine>(kWholeTree);
}

bool MachineController::CheckMax() {
    const GetMaterialFromMachine* output = _getMaterialFromMachine.Get();
    const AddMaterialToMachine* input = _addMaterialToMachine.Get();
    if (!output || !input) return true;
    const bool full = static_cast<int>(output->singleMaterial.size()) >= input->maxConvertedMaterial;
    if (engine::SceneObject* sign = maxUI.Get()) sign->SetActive(full);
    return full;
}

void MachineController::MachineStartedWorking() {
    if (isMachineWorking || convertedMaterials.empty() || CheckMax()) return;
    AddMaterialToMachine* input = _addMaterialToMachine.Get();
    StackSystem* inputGrid = input ? input->_stackSystem.Get() : nullptr;
    engine::SceneObject* mouth = material_machine_enter_pos.Get();
    if (!inputGrid || !mouth) return;

    engine::Ref<engine::SceneObject> item = convertedMaterials.back();
    convertedMaterials.pop_back();
    inputGrid->SetTheStackPositonBack(convertedMaterials);
    // An item destroyed while it lay on the pile leaves only its place; the next poll goes on.
    if (!item) return;
    // The item may still be in its drop onto the input pile.
    ItemHandOver::Take(*item, item->Parent());
    isMachineWorking = true;
    itemInPress_ = false;
    convertingItem = item;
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
    if (AddMaterialToMachine* input = _addMaterialToMachine.Get()) input->CheckMax();
    if (engine::ParticleSystem* fx = particle1.Get()) fx->Play();
    if (engine::Animator* press = anim.Get()) press->SetBool(TagManager::WALKING_BOOL_ANIM, true);
    engine::SceneObject* item = convertingItem.Get();
    engine::SceneObject* mouth = material_machine_enter_pos.Get();
    if (!item || !mouth) return;
    itemInPress_ = true;
    if (auto* outline = item->GetComponentInChildren<engine::Outline>()) outline->SetEnabled(false);
    const engine::Ref<engine::SceneObject> itemRef(item);
    GetWorld()
        .Tweens()
        .Position(itemRef, mouth->Position() + engine::vec3(kSlideInDistance, 0.0f, 0.0f), timePerProduce)
        .OnComplete([itemRef] {
            engine::SceneObject* raw = itemRef.Get();
            engine::SceneObject* look = raw ? raw->GetChild(0) : nullptr;
            if (auto* mesh = look ? look->GetComponent<engine::Renderer>() : nullptr) mesh->SetEnabled(false);
        });
}

void MachineController::Press_Finished() {
    if (!isMachineWorking || !itemInPress_) return;
    engine::SceneObject* raw = convertingItem.Get();
    engine::SceneObject* product = firstBox.Get();
    if (!raw || !product) return;
    itemInPress_ = false;
    engine::AudioSource::PlayFrom(*this, Sounds::kPress);
    engine::World& world = GetWorld();
    engine::SceneObject& part =
        world.Instantiate(*product, raw->Position(), engine::kIdentityRotation, nullptr);
    newBox = &part;
    if (engine::ParticleSystem* fx = particle2.Get()) fx->Play();
    const engine::Ref<MachineController> self(this);
    const engine::Ref<engine::SceneObject> partRef(&part);
    const engine::Ref<engine::SceneObject> rawRef(raw);
    world.Tweens()
        .Position(partRef, part.Position() + engine::vec3(stackFinishZposIncreaser, 0.0f, 0.0f),
                  timePerProduce)
        .OnComplete([self, partRef, rawRef] {
            if (MachineController* machine = self.Get()) machine->PartOnPile(partRef, rawRef);
        });
}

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
        if (output) output->singleMaterial.push_back(part);
        grid->DropPointHandle();
    }
    // The machine is free again even if its part could not be placed, so it never stalls.
    isMachineWorking = false;
    if (engine::Animator* press = anim.Get()) press->SetBool(TagManager::WALKING_BOOL_ANIM, false);
}

void MachineController::MachineUpgradeUpdate(int currentLevel) {
    if (engine::Animator* press = anim.Get())
        press->SetFloat(TagManager::ANIM_SPEED_FLOAT, animStartValue + static_cast<float>(currentLevel));
}
