#pragma once

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/ComponentType.h"
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/store/ProgressStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/GameTypes.h"
#include "game/core/Events.h"
#include "game/core/TagManager.h"
#include "game/core/UIManager.h"
#include "game/core/UISecondManager.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace economy_test {

using engine::Ref;
using engine::SceneObject;
using engine::vec3;

constexpr float kFrame = 1.0f / 60.0f;
// Far from every station the fixtures build.
const vec3 kAway(60.0f, 0.0f, 60.0f);

class EconomyTest : public ::testing::Test {
protected:
    EconomyTest() {
        Events::Clear();
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        world.Assets().SetDataRoot(std::string(FACTORY_SOURCE_DIR) + "/data");
        world.log.sink = [this](const std::string& line) { logLines.push_back(line); };
        world.Store().SetNotices([this](const std::string& line) { notices.push_back(line); });
    }
    ~EconomyTest() override { Events::Clear(); }

    engine::World world;
    std::vector<std::string> logLines;
    std::vector<std::string> notices;  // about saved values: printed by the game, whose log is off

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s * 60.0f))); }
    // Enough frames for a physics step to see a teleported body.
    void NextStep() { Frames(2); }

    void Enter(SceneObject& who, const SceneObject& station) {
        who.SetPosition(station.Position());
        NextStep();
    }
    void Leave(SceneObject& who) {
        who.SetPosition(kAway);
        NextStep();
    }

    // The game state with `score` saved and the starting grant spent, and the scene hub.
    void Money(int score) {
        world.Store().SetInt("baslangicpara", 1);
        world.Store().SetInt("Score", score);
        world.CreateObject("GameState").AddComponent<Managers::UIManager>();
        world.CreateObject("Hub").AddComponent<UISecondManager>();
    }
    int Score() { return world.Store().GetInt("Score", 0); }

    // A body that walks into stations: the player, a worker ("AI") or a customer.
    SceneObject& Body(const std::string& name, const char* tag) {
        SceneObject& o = world.CreateObject(name);
        o.tag = tag;
        o.SetPosition(kAway);
        o.AddComponent<engine::CharacterMover>();
        return o;
    }

    static engine::BoxCollider& Zone(SceneObject& o, float size = 2.0f) {
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.isTrigger = true;
        box.size = vec3(size);
        box.center = vec3(0.0f, 1.0f, 0.0f);
        return box;
    }
};

} // namespace economy_test
