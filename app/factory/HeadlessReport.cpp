#include "HeadlessReport.h"

#include <cstdio>

#include "engine/core/World.h"
#include "engine/ui/Text.h"
#include "game/core/UIManager.h"

void HeadlessReport::Attach(engine::World& world) {
    world.scenes.sceneLoaded.Connect([this](int index) { loadedScene_ = index; });
}

void HeadlessReport::Line(const engine::World& world, const std::string& what) {
    std::printf("[%7.2f s] %s\n", world.time.time, what.c_str());
}

void HeadlessReport::AfterFrame(engine::World& world) {
    if (loadedScene_ >= 0) {
        const auto& list = world.scenes.List();
        const std::string name =
            loadedScene_ < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(loadedScene_)].name : "?";
        Line(world, "scene " + std::to_string(loadedScene_) + " loaded (" + name + ")");
        loadedScene_ = -1;
    }
    const Managers::UIManager* manager = Managers::UIManager::Instance();
    if (!manager) return;
    sawManager_ = true;
    if (const engine::Text* t = manager->scoreText.Get(); t && t->text != money_) {
        money_ = t->text;
        Line(world, "money: " + money_);
    }
    if (const engine::Text* t = manager->levelText.Get(); t && t->text != level_) {
        level_ = t->text;
        Line(world, "level label: " + level_);
    }
    const engine::SceneObject* screen = manager->loadingScreen.Get();
    const bool loading = screen && screen->ActiveInHierarchy();
    if (loading_ && !loading) Line(world, "loading finished");
    loading_ = loading;
}
