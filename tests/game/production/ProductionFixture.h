/*
 * Builds small factory scenes in code for gtest cases and runs them in simulated time. Each test
 * gets a fresh world; the builders create objects in it, attach components, set their pointers,
 * finish construction and hand back raw pointers for the test to read and move. A test places a
 * carrier, teleports it onto a station's trigger, lets frames pass and checks piles and counts.
 * Saved progress goes through the world's store, so values a component should start from must be
 * there before that component is created.
 */
#pragma once

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkinnedMesh.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/GameTypes.h"
#include "game/core/Events.h"
#include "game/core/TagManager.h"
#include "game/core/UIManager.h"
#include "game/core/UISecondManager.h"
#include "game/player/AIStakeController.h"
#include "game/player/ItemController.h"
#include "game/player/PlayerStackController.h"
#include "game/player/StackSO.h"
#include "game/player/StackSystem.h"
#include "game/production/AddMaterialToMachine.h"
#include "game/production/AnimationsFunctionController.h"
#include "game/production/GetMaterialFromMachine.h"
#include "game/production/MachineController.h"
#include "game/production/MachineUpgradeUIOpener.h"
#include "game/production/MaterialPlaceController.h"
#include "game/production/TrashCanController.h"
#include "game/production/TruckController.h"
#include "game/production/UVAnimationMachine.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace production_test {

using engine::Ref;
using engine::SceneObject;
using engine::vec3;

// One step at 60 frames per second. Seconds() converts with its own factor of 60, so changing one
// without the other makes every wait last the wrong time.
constexpr float kFrame = 1.0f / 60.0f;
// Far from every station the fixtures build.
const vec3 kAway(60.0f, 0.0f, 60.0f);

// A material place with its truck: the truck carries the pile's grid, its drop point and the
// point where packages appear.
struct Place {
    MaterialPlaceController* place = nullptr;
    TruckController* truck = nullptr;
    StackSystem* grid = nullptr;
    SceneObject* drop = nullptr;
};

// A machine as the shipped scene builds one: input and output zones (each a trigger with its
// sign as first child), the press with its relay, the belt, the mouth and an upgrade station.
struct Machine {
    MachineController* machine = nullptr;
    AddMaterialToMachine* input = nullptr;
    GetMaterialFromMachine* output = nullptr;
    engine::Animator* press = nullptr;
    UVAnimationMachine* belt = nullptr;
    SceneObject* inputSign = nullptr;
    SceneObject* inputFull = nullptr;
    SceneObject* outputFull = nullptr;
    SceneObject* mouth = nullptr;
    SceneObject* inputDrop = nullptr;
    SceneObject* outputDrop = nullptr;
    SceneObject* part = nullptr; // the product template
};

class ProductionTest : public ::testing::Test {
protected:
    // Events is cleared first because it is reached without an object and outlives a single test;
    // what an earlier test left there must not reach this one. The types are registered before
    // anything is loaded, since scene files name component types as strings. A derived fixture may
    // replace the data root afterwards.
    ProductionTest() {
        Events::Clear();
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        world.Assets().SetDataRoot(std::string(FACTORY_SOURCE_DIR) + "/data");
    }

    engine::World world;

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
    // Rounds to the nearest frame instead of truncating, so a product that lands just under a
    // whole number does not lose a frame: 0.25 s is 15 frames, 0.6 s is 36.
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60.0f))); }
    // Enough frames for a physics step to see a teleported carrier.
    void NextStep() { Frames(2); }

    void Teleport(SceneObject& who, const vec3& where) { who.SetPosition(where); }
    // The two frames spent here count towards the time on the station: Enter followed by
    // Seconds(0.5f) is 32 frames. Teleport alone steps nothing, so triggers do not react to it
    // yet.
    void Enter(SceneObject& who, SceneObject& station) {
        Teleport(who, station.Position());
        NextStep();
    }
    void Leave(SceneObject& who) {
        Teleport(who, kAway);
        NextStep();
    }

    UISecondManager& Hub() {
        SceneObject& o = world.NewObjectUnderConstruction("Hub", nullptr);
        auto& hub = o.AddComponent<UISecondManager>();
        hub.boxParent = &world.NewObjectUnderConstruction("Boxes", &o);
        world.FinishConstruction(o);
        return hub;
    }

    // The game state holding `score`, with the starting grant already spent.
    Managers::UIManager& Money(int score) {
        // Both keys go into the store before the manager exists, so they are already there when it
        // is created.
        world.Store().SetInt("baslangicpara", 1);
        world.Store().SetInt("Score", score);
        return world.CreateObject("GameState").AddComponent<Managers::UIManager>();
    }
    int Score() { return world.Store().GetInt("Score", 0); }

    // Makes n empty children of a parent still under construction, named prefix plus index, and
    // returns them in that order. Each lies 0.4 above the one before: slot 3 is at (0, 1.2, -0.5).
    // With n = 0 the list is empty.
    std::vector<Ref<SceneObject>> Slots(SceneObject& parent, const std::string& prefix, int n) {
        std::vector<Ref<SceneObject>> slots;
        for (int i = 0; i < n; ++i) {
            SceneObject& slot = world.NewObjectUnderConstruction(prefix + std::to_string(i), &parent);
            slot.SetLocalPosition(vec3(0.0f, 0.4f * static_cast<float>(i), -0.5f));
            slots.emplace_back(&slot);
        }
        return slots;
    }

    // The player's body and carry stack, far from everything; ready after its first frame.
    PlayerStackController& Player() {
        SceneObject& o = world.NewObjectUnderConstruction("Player", nullptr);
        o.tag = TagManager::PLAYER_TAG;
        o.SetPosition(kAway);
        o.AddComponent<engine::CharacterMover>();
        auto& stack = o.AddComponent<PlayerStackController>();
        // Both sets of slots use the same height formula, so Back3 and Palet3 share a position; a
        // test has to tell them apart by object, not by place.
        stack.stackTransform = Slots(o, "Back", 14);
        stack.stackTransformPalet = Slots(o, "Palet", 28);
        world.FinishConstruction(o);
        return stack;
    }

    // Starts 5 units from the player's starting point along z. Two workers made with the defaults
    // share one spot and one name, so a test with several should name and move them.
    AIStakeController& Worker(int capacity = 1, const std::string& name = "Worker") {
        SceneObject& o = world.NewObjectUnderConstruction(name, nullptr);
        o.tag = TagManager::AI_TAG;
        o.SetPosition(kAway + vec3(0.0f, 0.0f, 5.0f));
        o.AddComponent<engine::CharacterMover>();
        auto& stack = o.AddComponent<AIStakeController>();
        stack.maxStackCountBase = capacity;
        stack.stackTransform = Slots(o, "Slot", capacity);
        world.FinishConstruction(o);
        return stack;
    }

    // A carried item lying loose in the world, with its look as first child.
    SceneObject& Item(SecondSectionItems level, const char* tag = TagManager::CONVERTABLE,
                      const std::string& name = "Raw") {
        SceneObject& o = world.CreateObject(name);
        o.tag = tag;
        // Sets the second-section level alone; f_itemLevel keeps its default. ItemTemplate sets
        // both.
        o.AddComponent<ItemController>().s_itemLevel = level;
        world.CreateObject("Look", &o).AddComponent<engine::MeshRenderer>();
        o.AddComponent<engine::Outline>();
        return o;
    }
    Ref<SceneObject> ItemRef(SecondSectionItems level, const std::string& name = "Raw") {
        return Ref<SceneObject>(&Item(level, TagManager::CONVERTABLE, name));
    }

    SceneObject& ItemTemplate(const std::string& name, const char* tag, FirstSectionItems first,
                              SecondSectionItems second) {
        SceneObject& t = world.CreateTemplate(name);
        t.tag = tag;
        auto& item = t.AddComponent<ItemController>();
        item.f_itemLevel = first;
        item.s_itemLevel = second;
        world.CreateObject("Look", &t).AddComponent<engine::MeshRenderer>();
        return t;
    }

    static std::shared_ptr<StackSO> Spacing(float x, float y, float z) {
        auto so = std::make_shared<StackSO>();
        so->x = x;
        so->y = y;
        so->z = z;
        return so;
    }

    // Adds the trigger a carrier has to stand in. The centre is raised by 1, half the size, so the
    // 2-unit box rests on the object's origin and covers heights 0 to 2.
    static engine::BoxCollider& Zone(SceneObject& o) {
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.isTrigger = true;
        box.size = vec3(2.0f);
        box.center = vec3(0.0f, 1.0f, 0.0f);
        return box;
    }

    // Loads relative to the current data root. EXPECT_TRUE is used because gtest's ASSERT macros
    // need a function returning void; on failure the test is marked failed with the loader's
    // errors and goes on with a null graph.
    std::shared_ptr<engine::AnimatorController> Graph(const std::string& file) {
        std::vector<engine::LoadError> errors;
        auto graph = world.Assets().Load<engine::AnimatorController>(file, errors);
        EXPECT_TRUE(graph) << engine::JoinErrors(errors);
        return graph;
    }

    // A non-empty pile gives the place items from the start, without waiting for a delivery. The
    // truck, its spawn point and the drop point are all made under the place object.
    Place MaterialPlace(const vec3& at, int maxPackageCount, float timeToStack,
                        std::vector<Ref<SceneObject>> pile = {}) {
        SceneObject& o = world.NewObjectUnderConstruction("Place", nullptr);
        o.SetPosition(at);
        Zone(o);
        auto& place = o.AddComponent<MaterialPlaceController>();
        place.timeToStack = timeToStack;
        place.singleMaterial = std::move(pile);
        SceneObject& truckObject = world.NewObjectUnderConstruction("Truck", &o);
        truckObject.SetLocalPosition(vec3(-4.0f, 0.0f, 0.0f));
        auto& grid = truckObject.AddComponent<StackSystem>();
        grid.stackData = Spacing(1.0f, 0.5f, 1.0f);
        // The pile's drop point belongs to the place: it stays put while the truck drives out.
        SceneObject& drop = world.NewObjectUnderConstruction("Drop", &o);
        grid.materialDropPos = &drop;
        auto& truck = truckObject.AddComponent<TruckController>();
        truck.maxPackageCount = maxPackageCount;
        // A child of the truck, so it moves along with it, unlike the drop point.
        truck.instantiatePos = &world.NewObjectUnderConstruction("Spawn", &truckObject);
        truck.materialPrefab = &ItemTemplate("Package", TagManager::CONVERTABLE, FirstSectionItems::f_level0,
                                             SecondSectionItems::s_level1);
        auto& truckAnim = truckObject.AddComponent<engine::Animator>();
        truckAnim.controller = Graph("anim/truck.json");
        // Called on the root after all the wiring, so no part of the tree is completed with
        // pointers still unset.
        world.FinishConstruction(o);
        return {&place, &truck, &grid, &drop};
    }

    // Lays the line out along x, with the input zone 6 units to one side of the machine and the
    // output zone 6 to the other. For a machine at the origin the raw pile's drop point is at x =
    // -5 (input at -6, drop 1 further) and the finished pile's at x = 4.
    Machine MakeMachine(const vec3& at, SecondSectionItems level, float timePerProduce = 0.5f) {
        Machine m;
        SceneObject& o = world.NewObjectUnderConstruction("Machine", nullptr);
        o.SetPosition(at);
        auto& machine = o.AddComponent<MachineController>();
        // The grid for finished parts belongs to the machine object, not to the Output zone; the
        // raw pile's grid sits on the Input object.
        auto& outGrid = o.AddComponent<StackSystem>();
        outGrid.stackData = Spacing(0.6f, 0.3f, 0.6f);
        m.part = &ItemTemplate("Part", TagManager::NON_CONVERTABLE, FirstSectionItems::f_level1,
                               SecondSectionItems::s_level0);
        machine.firstBox = m.part;
        machine.timePerProduce = timePerProduce;
        machine.stackFinishZposIncreaser = 1.5f;
        machine.particle1 =
            &world.NewObjectUnderConstruction("Sparks", &o).AddComponent<engine::ParticleSystem>();
        // Turned off before construction ends, so a system found playing was started by something
        // during the test.
        machine.particle1->playOnAwake = false;
        machine.particle2 =
            &world.NewObjectUnderConstruction("Puff", &o).AddComponent<engine::ParticleSystem>();
        machine.particle2->playOnAwake = false;
        m.outputFull = &world.NewObjectUnderConstruction("OutputFull", &o);
        m.outputFull->SetActive(false);
        machine.maxUI = m.outputFull;
        m.mouth = &world.NewObjectUnderConstruction("Mouth", &o);
        m.mouth->SetLocalPosition(vec3(0.0f, 1.0f, 0.0f));
        machine.material_machine_enter_pos = m.mouth;
        m.outputDrop = &world.NewObjectUnderConstruction("OutputDrop", &o);
        m.outputDrop->SetLocalPosition(vec3(4.0f, 0.0f, 0.0f));
        outGrid.materialDropPos = m.outputDrop;

        SceneObject& in = world.NewObjectUnderConstruction("Input", &o);
        in.SetLocalPosition(vec3(-6.0f, 0.0f, 0.0f));
        // Has to be created before the other children of Input, because the sign is looked for as
        // first child.
        m.inputSign = &world.NewObjectUnderConstruction("InputSign", &in);
        m.inputSign->SetLocalScale(vec3(2.0f));
        Zone(in);
        m.input = &in.AddComponent<AddMaterialToMachine>();
        m.input->levelMachine = level;
        auto& inGrid = in.AddComponent<StackSystem>();
        inGrid.stackData = Spacing(0.6f, 0.3f, 0.6f);
        m.inputDrop = &world.NewObjectUnderConstruction("InputDrop", &in);
        m.inputDrop->SetLocalPosition(vec3(1.0f, 0.0f, 0.0f));
        inGrid.materialDropPos = m.inputDrop;
        m.inputFull = &world.NewObjectUnderConstruction("InputFull", &in);
        m.inputFull->SetActive(false);
        m.input->maxUI = m.inputFull;

        SceneObject& out = world.NewObjectUnderConstruction("Output", &o);
        out.SetLocalPosition(vec3(6.0f, 0.0f, 0.0f));
        world.NewObjectUnderConstruction("OutputSign", &out);
        Zone(out);
        m.output = &out.AddComponent<GetMaterialFromMachine>();
        m.output->progressTime = 0.2f;

        SceneObject& pressObject = world.NewObjectUnderConstruction("Press", &o);
        m.press = &pressObject.AddComponent<engine::Animator>();
        m.press->controller = Graph("anim/press.json");
        pressObject.AddComponent<AnimationsFunctionController>();

        SceneObject& beltObject = world.NewObjectUnderConstruction("Belt", &o);
        auto& mesh = beltObject.AddComponent<engine::SkinnedMesh>();
        // Two separate materials, because index_material 1 below needs a second entry to point at.
        mesh.materials = {std::make_shared<engine::Material>(), std::make_shared<engine::Material>()};
        m.belt = &beltObject.AddComponent<UVAnimationMachine>();
        m.belt->belt = &mesh;
        m.belt->index_material = 1;

        world.FinishConstruction(o);
        m.machine = &machine;
        return m;
    }
};

} // namespace production_test
