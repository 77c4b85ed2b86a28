#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

#include <string>
#include <vector>

#include "engine/routine/Routine.h"

namespace engine {
class SceneObject;
class Animator;
class ParticleSystem;
} // namespace engine

class StackSystem;
class AddMaterialToMachine;
class GetMaterialFromMachine;
class UVAnimationMachine;

// A press that turns raw materials into car parts one at a time. Once a second the idle machine
// with input and room on its output pile takes the top input item into its mouth, runs the
// press, and on the press's "finished" event makes one part that slides out onto the output pile.
// The press graph (data/anim/press.json) plays its clip once per item, so the event comes once per
// item; a stray second event for the same item is ignored all the same.
class MachineController : public engine::Component {
public:
    static constexpr float kFirstPoll = 1.0f;
    static constexpr float kPollPeriod = 1.0f;
    static constexpr float kMouthJumpDuration = 0.3f;
    static constexpr float kSlideInDistance = 0.9f;
    static constexpr float kOutputJumpDuration = 0.2f;
    static constexpr float kRawItemLifetime = 4.0f;
    // Saved piles: the raw materials fed in and the parts made, by count, under these prefixes
    // joined with the machine's scene object name ("machineInputBodyPress").
    static constexpr const char* kInputKey = "machineInput";
    static constexpr const char* kOutputKey = "machineOutput";

    // The input pile; the last element is processed first.
    std::vector<engine::Ref<engine::SceneObject>> convertedMaterials;
    engine::Ref<engine::SceneObject> material_machine_enter_pos;
    engine::Ref<StackSystem> _stackSystem;
    bool isMachineWorking = false;
    engine::Ref<engine::Animator> anim;
    engine::Ref<AddMaterialToMachine> _addMaterialToMachine;
    engine::Ref<GetMaterialFromMachine> _getMaterialFromMachine;
    engine::Ref<engine::SceneObject> firstBox;
    float timePerProduce = 0.0f;
    float stackFinishZposIncreaser = 0.0f;
    engine::Ref<engine::ParticleSystem> particle1;
    engine::Ref<engine::ParticleSystem> particle2;
    float animStartValue = 0.0f;
    engine::Ref<UVAnimationMachine> _uvAnimation;
    engine::Ref<engine::SceneObject> convertingItem;
    engine::Ref<engine::SceneObject> newBox;
    engine::Ref<engine::SceneObject> maxUI;

    static void Describe(engine::Fields<MachineController>& f);

    // The polling step of the repeating call.
    void MachineStartedWorking();
    void MaterialGoingToProcess();
    // The press's event: one part from the item in the press.
    void Press_Finished();
    // The output pile is at capacity; the output "full" sign shows the answer.
    bool CheckMax();
    void MachineUpgradeUpdate(int currentLevel);
    // Writes both piles' counts. The item in the press counts with the input until its part is
    // made, the part with the output from then on, so a quit at any moment loses nothing.
    void SavePiles();
    std::string InputKey() const;
    std::string OutputKey() const;

    void OnCreate() override;
    void OnFirstFrame() override;

private:
    void SetBeltRunning(bool running);
    void PartOnPile(engine::Ref<engine::SceneObject> part, engine::Ref<engine::SceneObject> rawItem);
    // Once the machine stands at full size (a bought one grows into place on a load), its piles'
    // grids long since at their start positions: lays the saved counts of raw materials and parts
    // onto the piles.
    engine::Routine RestorePiles();
    // The raw material this machine takes: the package of the truck whose item has its level.
    engine::SceneObject* RawMaterialTemplate() const;

    // The item now in the press has reached it (set when it starts in, cleared by its part), so
    // a press event with nothing in the press, or a second one for the same item, makes nothing.
    bool itemInPress_ = false;
    // The part of the item in the press has been made (it is in its slide onto the output pile).
    bool partMade_ = false;
    // Nothing is written before the saved piles are back, or a pickup in the first frame would
    // overwrite them.
    bool pilesRestored_ = false;
};
