/*
 * Runs a whole production line loaded from JSON scene data and checks what lies where. The fixture
 * writes the scene, templates and animation graphs to a temporary folder and makes it the data
 * root; a test then loads the scene, moves the player from zone to zone and reads the piles. The
 * persistence tests go further: they copy the store into a second world, or seed the store by
 * hand, and check that the piles and the carried stack come back. Seeded values must be written
 * before LoadScene.
 */
#include "engine/core/Scenes.h"
#include "engine/data/SceneFiles.h"
#include "engine/store/MemoryStore.h"
#include "tests/game/production/ProductionFixture.h"
#include "tests/support/TempDir.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace production_test;

namespace {

// A file that cannot be opened gives an empty string and no error here; the failure shows up
// later, when the copied file is loaded.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One production line written as scene data: a material place with its truck, an engine press
// with its zones, press, belt and upgrade station, a trash can and the player. Everything is
// wired by name in the files, as in the shipped game.
constexpr const char* kLine = R"({ "objects": [
  { "name": "Hub", "components": [ { "type": "UISecondManager", "boxParent": "Hub/Boxes" } ],
    "children": [ { "name": "Boxes" } ] },
  { "name": "Player", "tag": "Player", "position": [40, 0, 40],
    "components": [ { "type": "CharacterMover" },
                    { "type": "PlayerStackController",
                      "stackTransform": ["Player/S0", "Player/S1", "Player/S2", "Player/S3", "Player/S4",
                                         "Player/S5"] } ],
    "children": [ { "name": "S0" }, { "name": "S1" }, { "name": "S2" }, { "name": "S3" }, { "name": "S4" },
                  { "name": "S5" } ] },
  { "name": "EnginePlace",
    "components": [ { "type": "BoxCollider", "size": [2, 2, 2], "center": [0, 1, 0], "isTrigger": true },
                    { "type": "MaterialPlaceController", "timeToStack": 0.1 } ],
    "children": [
      { "name": "Drop" },
      { "name": "Truck", "position": [-4, 0, 0],
        "components": [ { "type": "StackSystem", "materialDropPos": "EnginePlace/Drop",
                          "stackData": "stack.json" },
                        { "type": "TruckController", "instantiatePos": "EnginePlace/Truck/Spawn",
                          "materialPrefab": "templates/block.json", "maxPackageCount": 4 },
                        { "type": "Animator", "controller": "anim/truck.json" } ],
        "children": [ { "name": "Spawn", "position": [0, 1, 0] } ] } ] },
  { "name": "EnginePress", "position": [0, 0, 10],
    "components": [ { "type": "MachineController", "material_machine_enter_pos": "EnginePress/Mouth",
                      "firstBox": "templates/engine.json", "timePerProduce": 0.3,
                      "stackFinishZposIncreaser": 1.0,
                      "maxUI": "EnginePress/Full" },
                    { "type": "StackSystem", "materialDropPos": "EnginePress/OutDrop",
                      "stackData": "stack.json" } ],
    "children": [
      { "name": "Mouth", "position": [0, 1, 0] },
      { "name": "OutDrop", "position": [5, 0, 0] },
      { "name": "Full", "active": false },
      { "name": "Input", "position": [-6, 0, 0],
        "components": [ { "type": "BoxCollider", "size": [2, 2, 2], "center": [0, 1, 0], "isTrigger": true },
                        { "type": "AddMaterialToMachine", "levelMachine": "s_level1",
                          "maxUI": "EnginePress/Input/Full" },
                        { "type": "StackSystem", "materialDropPos": "EnginePress/Input/Drop",
                          "stackData": "stack.json" } ],
        "children": [ { "name": "Sign" }, { "name": "Drop", "position": [1, 0, 0] },
                      { "name": "Full", "active": false } ] },
      { "name": "Output", "position": [6, 0, 0],
        "components": [ { "type": "BoxCollider", "size": [2, 2, 2], "center": [0, 1, 0], "isTrigger": true },
                        { "type": "GetMaterialFromMachine", "progressTime": 0.2 } ],
        "children": [ { "name": "Sign" } ] },
      { "name": "Press",
        "components": [ { "type": "Animator", "controller": "anim/press.json" },
                        { "type": "AnimationsFunctionController" } ] },
      { "name": "Belt",
        "components": [ { "type": "SkinnedMesh" },
                        { "type": "UVAnimationMachine", "belt": "EnginePress/Belt" } ] },
      { "name": "Upgrade", "position": [0, 0, 6],
        "components": [ { "type": "BoxCollider", "size": [2, 2, 2], "center": [0, 1, 0], "isTrigger": true },
                        { "type": "MachineUpgradeUIOpener", "machine_upgrade_name": "Engine",
                          "addMaterialToMachine": "EnginePress/Input" } ] } ] },
  { "name": "Trash", "position": [0, 0, -10],
    "components": [ { "type": "BoxCollider", "size": [2, 2, 2], "center": [0, 1, 0], "isTrigger": true },
                    { "type": "TrashCanController", "trashPos": "Trash/In" } ],
    "children": [ { "name": "In", "position": [0, 0.5, 0] } ] }
] })";

// The base constructor has already pointed the data root at the shipped data; this one moves it to
// the temporary folder, so each path in the scene text resolves there. That is why the two shipped
// animation graphs are copied in as well.
class ProductionScene : public ProductionTest {
protected:
    ProductionScene() {
        dir.Write("anim/press.json", ReadFile(std::string(FACTORY_SOURCE_DIR) + "/data/anim/press.json"));
        dir.Write("anim/truck.json", ReadFile(std::string(FACTORY_SOURCE_DIR) + "/data/anim/truck.json"));
        dir.Write("stack.json", R"({"type": "StackSO", "x": 0.6, "y": 0.3, "z": 0.6})");
        // The level s_level1 matches levelMachine on the scene's input zone, which is what lets
        // the press accept the block. The object's name, EngineBlock, and not the file name is
        // what the tests find on items and in the saved stack.
        dir.Write("templates/block.json", R"({"name": "EngineBlock", "tag": "convertable",
            "components": [ { "type": "ItemController", "s_itemLevel": "s_level1" } ],
            "children": [ { "name": "Look", "components": [ { "type": "MeshRenderer" } ] } ]})");
        dir.Write("templates/engine.json", R"({"name": "Engine", "tag": "nonconvertable",
            "components": [ { "type": "ItemController", "f_itemLevel": "f_level1" } ],
            "children": [ { "name": "Look", "components": [ { "type": "MeshRenderer" } ] } ]})");
        dir.Write("scenes/line.json", kLine);
        world.Assets().SetDataRoot(dir.Path());
    }

    testing_support::TempDir dir;
};

} // namespace

// Follows one batch of four through every station. The count of four comes from maxPackageCount in
// the scene and has to survive each handover, so the checks that later steps depend on are
// ASSERTs.
TEST_F(ProductionScene, RawMaterialsTravelFromTheTruckThroughThePressToTheBin) {
    std::vector<engine::LoadError> errors;
    // Checks the scene file before loading it, so a mistake in the JSON is reported as a list of
    // errors and not as a missing object further down.
    ASSERT_TRUE(engine::CheckScene(world, "scenes/line.json", errors)) << engine::JoinErrors(errors);
    world.scenes.SetList({{"line", engine::JsonScene("scenes/line.json")}});
    world.scenes.LoadScene(0);
    auto* place = world.FindObject("EnginePlace")->GetComponent<MaterialPlaceController>();
    auto* input = world.FindObject("EnginePress/Input")->GetComponent<AddMaterialToMachine>();
    auto* output = world.FindObject("EnginePress/Output")->GetComponent<GetMaterialFromMachine>();
    SceneObject& player = *world.FindObject("Player");
    auto* stack = player.GetComponent<PlayerStackController>();
    ASSERT_TRUE(place && input && output && stack);

    Seconds(6.0f);
    ASSERT_EQ(place->singleMaterial.size(), 4u) << "the truck delivered one batch";
    EXPECT_EQ(input->maxConvertedMaterial, 12) << "the upgrade station applied capacity level 0";

    Enter(player, place->Owner());
    // With timeToStack at 0.1, four items take about 0.4 s, so half a second is enough to empty
    // the place.
    Seconds(0.5f);
    ASSERT_EQ(stack->Count(), 4);
    EXPECT_EQ(stack->stackedMaterials[0]->name, "EngineBlock");

    Enter(player, input->Owner());
    Seconds(0.6f);
    EXPECT_EQ(stack->Count(), 0);
    // Steps off the input so that the player is away from every zone while the press works.
    Leave(player);
    Seconds(10.0f);
    ASSERT_EQ(output->singleMaterial.size(), 4u) << "one part per raw item";

    Enter(player, output->Owner());
    // At a progressTime of 0.2, four parts need about 0.8 s.
    Seconds(1.0f);
    ASSERT_EQ(stack->Count(), 4);
    for (const auto& part : stack->stackedMaterials) {
        EXPECT_EQ(part->name, "Engine");
        EXPECT_EQ(part->tag, TagManager::NON_CONVERTABLE);
    }

    Enter(player, world.FindObject("Trash")->GetComponent<TrashCanController>()->Owner());
    Seconds(1.5f);
    EXPECT_EQ(stack->Count(), 0);
}

namespace {

// A second run of the same line on a copy of the first one's save.
std::unique_ptr<engine::World> Reload(const engine::ProgressStore& saved, const std::string& dataRoot) {
    // Copies into a store of its own, so what the second run writes leaves the first world's store
    // unchanged and a test can still compare against it.
    auto copy = std::make_unique<engine::MemoryStore>();
    // Each key is copied with the getter and setter of its own type; the default branch carries
    // the strings.
    for (const std::string& key : saved.Keys()) switch (saved.TypeOf(key)) {
        case engine::ProgressStore::Type::Int: copy->SetInt(key, saved.GetInt(key)); break;
        case engine::ProgressStore::Type::Float: copy->SetFloat(key, saved.GetFloat(key)); break;
        default: copy->SetString(key, saved.GetString(key)); break;
        }
    engine::WorldOptions options;
    options.store = std::move(copy);
    auto world = std::make_unique<engine::World>(std::move(options));
    // The store went in with the options and the data root is set here, both before LoadScene,
    // because loading the scene needs them.
    world->Assets().SetDataRoot(dataRoot);
    world->scenes.SetList({{"line", engine::JsonScene("scenes/line.json")}});
    world->scenes.LoadScene(0);
    return world;
}

} // namespace

// What the player fed into a machine and what it made are theirs: a quit at any moment, the
// item in the press included, loses none of it, and the next run has them on the same piles.
TEST_F(ProductionScene, FedMaterialsAndMadePartsLieOnTheirPilesAgainAfterAReload) {
    world.scenes.SetList({{"line", engine::JsonScene("scenes/line.json")}});
    world.scenes.LoadScene(0);
    auto* place = world.FindObject("EnginePlace")->GetComponent<MaterialPlaceController>();
    auto* input = world.FindObject("EnginePress/Input")->GetComponent<AddMaterialToMachine>();
    SceneObject& player = *world.FindObject("Player");
    ASSERT_TRUE(place && input);
    Seconds(6.0f);
    Enter(player, place->Owner());
    Seconds(0.5f);
    Enter(player, input->Owner());
    Seconds(0.6f);
    Leave(player);
    ASSERT_EQ(player.GetComponent<PlayerStackController>()->Count(), 0);

    // Frame by frame through the pressing: the two saved counts always add up to the four fed.
    const engine::ProgressStore& store = world.Store();
    // Starting at -1 and reading with a default of -1 makes a missing key fail the sum: two
    // missing keys give -2, not 4.
    int fed = -1;
    int made = -1;
    bool sawOneInEach = false;
    // At most 240 frames, or 4 s; if no frame shows both a raw item and a part by then, the check
    // after the loop fails.
    for (int frame = 0; frame < 240; ++frame) {
        Frames(1);
        fed = store.GetInt("machineInputEnginePress", -1);
        made = store.GetInt("machineOutputEnginePress", -1);
        // An item inside the press lies on neither pile, yet the sum must hold in every frame. It
        // stays counted as raw until its part is made, which is why the check after the reload
        // adds one for a working machine.
        ASSERT_EQ(fed + made, 4) << "frame " << frame << ": " << fed << " raw + " << made << " parts";
        sawOneInEach = sawOneInEach || (fed > 0 && made > 0);
        // Once both counts have been above zero, the loop stops at the next frame divisible by 7.
        // If that first happens in frame 30, it stops at 35, a moment not tied to any step of the
        // press.
        if (sawOneInEach && frame % 7 == 0) break;  // stop somewhere in the middle, press busy or not
    }
    ASSERT_TRUE(sawOneInEach);

    // fed and made were read after the last step, so they describe exactly the store that is
    // copied here.
    std::unique_ptr<engine::World> next = Reload(store, dir.Path());
    // The piles are laid once a machine could have grown to full size.
    for (int i = 0; i < 48; ++i) next->Step(kFrame);
    auto* machine = next->FindObject("EnginePress")->GetComponent<MachineController>();
    auto* output = next->FindObject("EnginePress/Output")->GetComponent<GetMaterialFromMachine>();
    auto* inputGrid = next->FindObject("EnginePress/Input")->GetComponent<StackSystem>();
    ASSERT_TRUE(machine && output && inputGrid);
    // The pile that fed the press may already have given its top item back to it.
    const int back = static_cast<int>(machine->convertedMaterials.size()) + (machine->isMachineWorking ? 1 : 0);
    // Compared as a sum because the machine may have started on the top item during the 48 frames:
    // with fed = 2 and the press busy, one item lies on the pile and one is in the press.
    EXPECT_EQ(back, fed);
    ASSERT_EQ(static_cast<int>(output->singleMaterial.size()), made);
    for (std::size_t k = 0; k < machine->convertedMaterials.size(); ++k) {
        const SceneObject* raw = machine->convertedMaterials[k].Get();
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->name, "EngineBlock");
        // The expected cell is the input's position plus the Drop child's offset of (1, 0, 0) plus
        // the grid's offset for k. With the input at (-6, 0, 10), the pile starts from (-5, 0,
        // 10), and index k in the list is also its cell number.
        const vec3 cell = next->FindObject("EnginePress/Input")->Position() + vec3(1, 0, 0) +
                          inputGrid->CellOffset(static_cast<int>(k));
        EXPECT_LT(glm::length(raw->Position() - cell), 1e-4f) << "raw item " << k << " on its cell";
    }
    for (const auto& part : output->singleMaterial) EXPECT_EQ(part->name, "Engine");

    // The press goes on with them: four parts in all.
    for (int i = 0; i < 600; ++i) next->Step(kFrame);
    // The 600 frames are 10 s, enough to press what was left, so the whole batch ends as parts and
    // the saved raw count falls to 0.
    EXPECT_EQ(output->singleMaterial.size(), 4u);
    EXPECT_EQ(next->Store().GetInt("machineOutputEnginePress", -1), 4);
    EXPECT_EQ(next->Store().GetInt("machineInputEnginePress", -1), 0);
}

// Seeds one count far too high and the other below zero. The high one is cut to what a fully
// upgraded machine could hold, not to the current capacity of 12, and the negative one is taken as
// an empty pile. Both corrected values are written back.
TEST_F(ProductionScene, ASavedPileLargerThanAnyMachineHoldsIsCutToTheLargest) {
    world.Store().SetInt("machineOutputEnginePress", 100000);
    world.Store().SetInt("machineInputEnginePress", -3);
    world.scenes.SetList({{"line", engine::JsonScene("scenes/line.json")}});
    world.scenes.LoadScene(0);
    // The same wait as after a reload, since the piles are not laid out in the first frame.
    Frames(48);
    auto* machine = world.FindObject("EnginePress")->GetComponent<MachineController>();
    auto* output = world.FindObject("EnginePress/Output")->GetComponent<GetMaterialFromMachine>();
    ASSERT_TRUE(machine && output);
    // The input's capacity (12 here, at capacity level 0) and two more for each of five upgrades.
    EXPECT_EQ(output->singleMaterial.size(), 22u);
    EXPECT_TRUE(machine->convertedMaterials.empty());
    EXPECT_EQ(world.Store().GetInt("machineOutputEnginePress"), 22);
    EXPECT_EQ(world.Store().GetInt("machineInputEnginePress"), 0);
}

// What the player carries is theirs too: the next run starts with the same items on the same slots.
TEST_F(ProductionScene, TheCarriedItemsAreOnThePlayersBackAgainAfterAReload) {
    world.scenes.SetList({{"line", engine::JsonScene("scenes/line.json")}});
    world.scenes.LoadScene(0);
    auto* place = world.FindObject("EnginePlace")->GetComponent<MaterialPlaceController>();
    SceneObject& player = *world.FindObject("Player");
    Seconds(6.0f);
    Enter(player, place->Owner());
    // These 15 frames plus the two from Enter come to about 0.28 s, which at 0.1 s an item catches
    // the pickup after two or three. The bounds below accept either, so the test does not hang on
    // the exact frame.
    Seconds(0.25f);
    Leave(player);
    const int carried = player.GetComponent<PlayerStackController>()->Count();
    ASSERT_GE(carried, 2);
    ASSERT_LT(carried, 4) << "stopped in the middle of the pickup";
    // The saved form is a comma-separated list of names, bottom item first: three carried blocks
    // give EngineBlock,EngineBlock,EngineBlock.
    std::string expected = "EngineBlock";
    for (int i = 1; i < carried; ++i) expected += ",EngineBlock";
    EXPECT_EQ(world.Store().GetString(PlayerStackController::kCarriedKey), expected);

    // A part as well, bottom first: the engine press's.
    world.Store().SetString(PlayerStackController::kCarriedKey, expected + ",Engine");
    std::unique_ptr<engine::World> next = Reload(world.Store(), dir.Path());
    next->Step(kFrame);
    auto* stack = next->FindObject("Player")->GetComponent<PlayerStackController>();
    // At most three blocks plus the engine, which fits the player's six slots, so nothing is
    // dropped here.
    ASSERT_EQ(stack->Count(), carried + 1);
    for (int i = 0; i <= carried; ++i) {
        const SceneObject* item = stack->stackedMaterials[static_cast<std::size_t>(i)].Get();
        ASSERT_TRUE(item);
        // Index carried is the top item, the engine appended to the save; those below it are the
        // blocks.
        EXPECT_EQ(item->name, i < carried ? "EngineBlock" : "Engine");
        EXPECT_EQ(item->Parent(), stack->Slot(i)) << "item " << i << " on its slot";
        EXPECT_EQ(item->LocalPosition(), vec3(0.0f));
    }
    // Laying them back leaves the saved stack as it was.
    EXPECT_EQ(next->Store().GetString(PlayerStackController::kCarriedKey), expected + ",Engine");
    // Handing one over writes the stack again.
    ASSERT_TRUE(stack->TakeItem(*stack->stackedMaterials.back(), nullptr));
    // The item taken was the top one, the engine, so the list is back to the blocks alone.
    EXPECT_EQ(next->Store().GetString(PlayerStackController::kCarriedKey), expected);
}

// Mixes a name no template has, more engines than fit, an empty entry and a 5000-letter name.
// Unknown names take up no slot: Ghost comes first, yet six engines still fill the stack, and the
// remaining three are dropped.
TEST_F(ProductionScene, SavedItemsPastTheCapacityOrWithoutATemplateAreDropped) {
    std::string many = "Ghost";
    for (int i = 0; i < 9; ++i) many += ",Engine";
    world.Store().SetString(PlayerStackController::kCarriedKey, many + ",," + std::string(5000, 'x'));
    std::vector<std::string> lines;
    // Set before LoadScene so that messages logged while the scene loads are caught too.
    world.log.sink = [&](const std::string& line) { lines.push_back(line); };
    world.scenes.SetList({{"line", engine::JsonScene("scenes/line.json")}});
    world.scenes.LoadScene(0);
    Frames(1);
    auto* stack = world.FindObject("Player")->GetComponent<PlayerStackController>();
    // Six because the scene gives the player the slots S0 to S5.
    ASSERT_EQ(stack->maxStackCount, 6);
    EXPECT_EQ(stack->Count(), 6);
    for (const auto& item : stack->stackedMaterials) EXPECT_EQ(item->name, "Engine");
    EXPECT_EQ(world.Store().GetString(PlayerStackController::kCarriedKey), "Engine,Engine,Engine,Engine,Engine,Engine");
    // One message covers the whole restore, however many entries were dropped.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("carriedItems"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("Ghost"), std::string::npos) << lines[0];
    EXPECT_LT(lines[0].size(), 400u) << "a long name is cut in the message";
}
