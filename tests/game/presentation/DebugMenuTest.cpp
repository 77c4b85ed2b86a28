/*
 * Checks the debug button and the level menu it opens, in a small world built by hand instead of a
 * loaded scene. DebugRig wires the manager, controller, button and menu together, then activates
 * the game object so that they start up connected. The tests call the pointer handlers directly
 * for the press and drag, send clicks on the menu's own buttons through the UI system, and step
 * frames to let the results take effect. Event listeners are shared by the whole process, so the
 * rig clears them before it builds and again when it goes.
 */
#include "game/presentation/DebugMenu.h"

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "game/core/Events.h"
#include "game/core/UIManager.h"
#include "game/presentation/DebugController.h"
#include "game/presentation/DebugSceneManagement.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using engine::SceneObject;
using engine::vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Returning true reports the scene as built; the error list is not needed, so it stays unnamed.
bool BuildEmpty(engine::World& world, std::vector<std::string>&) {
    world.NewObjectUnderConstruction("Floor", nullptr);
    return true;
}

// The game state with the debug menu under it, as the loader scene has them, and five scenes.
struct DebugRig {
    engine::World world;
    SceneObject* button = nullptr;
    SceneObject* menu = nullptr;
    SceneObject* content = nullptr;
    SceneObject* closeButton = nullptr;
    DebugSceneManagement* debugButton = nullptr;

    DebugRig() {
        Events::Clear();
        world.log.enabled = false;
        world.Store().SetInt("baslangicpara", 1);
        // Differs from the level chosen in the tests, so that a choice that overwrote the saved
        // value would show.
        world.Store().SetInt("Level", 3);
        std::vector<engine::SceneEntry> scenes;
        for (int i = 0; i < 5; ++i)
            scenes.push_back({"scene" + std::to_string(i), BuildEmpty});
        world.scenes.SetList(std::move(scenes));

        // The order of the two children matters: the tests reach the button as child 0 of a copy,
        // so Face has to be created before Label.
        SceneObject& levelButton = world.CreateTemplate("LevelButton");
        world.CreateObject("Face", &levelButton).AddComponent<engine::Button>();
        world.CreateObject("Label", &levelButton).AddComponent<engine::Text>();

        SceneObject& game = world.CreateObject("Game");
        // Inactive while the parts are added and linked. The references set further down must be
        // in place before activation, or the components would start with empty fields.
        game.SetActive(false);
        auto& manager = game.AddComponent<Managers::UIManager>();
        SceneObject& debug = world.CreateObject("Debug", &game);
        auto& controller = debug.AddComponent<DebugController>();
        button = &world.CreateObject("DebugButton", &debug);
        button->AddComponent<engine::Button>();
        debugButton = &button->AddComponent<DebugSceneManagement>();
        menu = &world.CreateObject("Menu", &debug);
        auto& marker = menu->AddComponent<DebugMenu>();
        closeButton = &world.CreateObject("Close", menu);
        closeButton->AddComponent<engine::Button>();
        SceneObject& scroll = world.CreateObject("Scroll", menu);
        content = &world.CreateObject("Content", &scroll);
        menu->SetActive(false);
        controller.debugScene = debugButton;
        controller.debugMenu = &marker;
        debugButton->buttonPrefab = &levelButton;
        debugButton->contentObject = content;
        manager.debugController = &controller;
        manager.closeDebugButtonPanel = closeButton;
        game.SetActive(true);
        Frames(3); // the first frames: hooks set, the saved level loaded
    }
    // The body of a destructor runs before the members are destroyed, so the listeners go while
    // the world and its objects still exist.
    ~DebugRig() { Events::Clear(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
    // A press on the debug button, the button moved by `distance` while held, and the click.
    void PressMoveAndClick(float distance) {
        button->SetPosition(vec3(900.0f, 1700.0f, 0.0f));
        // The press comes between the two positions: the distance is measured from where the
        // button stood at this moment.
        debugButton->OnPointerDown({});
        button->SetPosition(vec3(900.0f - distance, 1700.0f, 0.0f));
        debugButton->OnDrag({});
        // The click is sent after a drag too. Telling a drag from a tap is therefore left to the
        // button's own code, which is what the distance cases test.
        debugButton->Clicked();
    }
    std::vector<std::string> Labels() const {
        std::vector<std::string> labels;
        // Labels come in child order, which is the order the buttons were made in. Each child must
        // hold a Text somewhere below it, as the result is used without a null check.
        for (SceneObject* item : content->Children())
            labels.push_back(item->GetComponentInChildren<engine::Text>()->text);
        return labels;
    }
};

} // namespace

TEST(DebugMenu, APressThatMovedTheButtonBy15OrMoreIsADragNotATap) {
    // The cases sit on both sides of the limit: 14.9 still opens, 15.0 does not. The button goes
    // from 900 to 885 in the third case, both exact in a float, so rounding cannot push it off the
    // limit.
    const struct {
        float moved;
        bool opens;
    } cases[] = {{0.0f, true}, {14.9f, true}, {15.0f, false}, {40.0f, false}};
    for (const auto& c : cases) {
        // A new rig for each case, since an open menu and a hidden button would carry over into
        // the next one.
        DebugRig rig;
        rig.PressMoveAndClick(c.moved);
        EXPECT_EQ(rig.menu->ActiveSelf(), c.opens) << c.moved;
        EXPECT_EQ(rig.button->ActiveSelf(), !c.opens) << "the button hides while the menu is open";
        EXPECT_EQ(rig.content->ChildCount(), c.opens ? 5 : 0) << c.moved;
    }
}

TEST(DebugMenu, OneButtonPerSceneAndLevelOneLoadsTheFirstScene) {
    DebugRig rig;
    rig.PressMoveAndClick(0.0f);
    EXPECT_EQ(rig.Labels(),
              (std::vector<std::string>{"Level 1", "Level 2", "Level 3", "Level 4", "Level 5"}));
    // Child 0 of the content is the "Level 1" button, and its child 0 is the Face that carries the
    // Button component.
    ASSERT_TRUE(rig.world.UI().ClickButton(*rig.content->GetChild(0)->GetChild(0)));
    rig.Frames(2);
    EXPECT_EQ(rig.world.scenes.ActiveIndex(), 0);
    // Labels count from 1 and levels from 0, so "Level 1" gives 0 here.
    EXPECT_EQ(Managers::UIManager::Instance()->currentLevel, 0) << "the counter follows the choice";
    EXPECT_EQ(rig.world.Store().GetInt("Level"), 3) << "the saved level stays";
    // The rig assigns no level text, so the load above also had to work without one.
    EXPECT_EQ(Managers::UIManager::Instance()->levelText.Get(), nullptr);
    // The load closes the menu and removes its buttons.
    EXPECT_FALSE(rig.menu->ActiveSelf());
    EXPECT_TRUE(rig.button->ActiveSelf());
    EXPECT_EQ(rig.content->ChildCount(), 0);
}

TEST(DebugMenu, TheCloseButtonClosesItAndEachOpeningMakesFreshButtons) {
    DebugRig rig;
    // The rig keeps no pointer to the controller, so it is looked up by its path below the root.
    auto& controller = *rig.world.FindObject("Game/Debug")->GetComponent<DebugController>();
    rig.PressMoveAndClick(0.0f);
    ASSERT_TRUE(rig.world.UI().ClickButton(*rig.closeButton));
    rig.Frames(1);
    EXPECT_FALSE(rig.menu->ActiveSelf());
    EXPECT_EQ(rig.content->ChildCount(), 0);
    rig.PressMoveAndClick(0.0f);
    EXPECT_EQ(rig.content->ChildCount(), 5);
    // Two openings of five scenes give 5 + 5 entries. Those of the first opening stay in the list
    // as references that test false once their objects are destroyed.
    ASSERT_EQ(controller.items.size(), 10u) << "the list keeps every button made";
    EXPECT_FALSE(controller.items.front()) << "the first opening's buttons are gone";
    EXPECT_TRUE(controller.items.back());
}
