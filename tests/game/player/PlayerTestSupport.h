#pragma once

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "game/core/Events.h"
#include "game/core/TagManager.h"
#include "game/core/UIManager.h"
#include "game/core/UISecondManager.h"
#include "game/player/ItemController.h"

#include <memory>
#include <string>
#include <vector>

namespace player_test {

constexpr float kFrame = 1.0f / 60.0f;

// The character's animation graph as far as the player's code drives it.
inline std::shared_ptr<engine::AnimatorController> CharacterGraph() {
    auto graph = std::make_shared<engine::AnimatorController>();
    graph->parameters.push_back(
        {TagManager::WALKING_BOOL_ANIM, engine::AnimatorParameterType::Bool, 0.0f, 0});
    graph->parameters.push_back({"palet", engine::AnimatorParameterType::Trigger, 0.0f, 0});
    engine::AnimatorState idle;
    idle.name = "Idle";
    graph->states.push_back(idle);
    return graph;
}

// A game scene as the player's components meet it: the surviving game state (money from the
// store, vibration on) and the scene hub with its stack-full marker.
class GameScene {
public:
    // Money is the saved "Score"; the starting grant is marked as given so it never interferes.
    explicit GameScene(int money = 0) {
        Events::Clear();
        world.Store().SetInt("Score", money);
        world.Store().SetInt("baslangicpara", 1);
        engine::SceneObject& state = world.CreateObject("GameState");
        uiManager = &state.AddComponent<Managers::UIManager>();
        engine::SceneObject& hubObject = world.CreateObject("Hub");
        maxMarker = &world.CreateObject("MaxUI");
        maxMarker->SetActive(false);
        hub = &hubObject.AddComponent<UISecondManager>();
        hub->max_UI = maxMarker;
    }
    ~GameScene() { Events::Clear(); }

    engine::SceneObject& Item(const std::string& name, SecondSectionItems level,
                              const char* tag = TagManager::CONVERTABLE,
                              FirstSectionItems first = FirstSectionItems::f_level0) {
        engine::SceneObject& o = world.CreateObject(name);
        o.tag = tag;
        auto& item = o.AddComponent<ItemController>();
        item.s_itemLevel = level;
        item.f_itemLevel = first;
        return o;
    }

    void Steps(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }

    engine::World world;
    Managers::UIManager* uiManager = nullptr;
    UISecondManager* hub = nullptr;
    engine::SceneObject* maxMarker = nullptr;
};

} // namespace player_test
