#include "engine/core/Scenes.h"

#include <string>

#include "engine/core/LoaderAccess.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"

namespace engine {

void Scenes::LoadScene(int index) {
    if (index < 0 || index >= Count()) {
        world_.log.Warning("no scene " + std::to_string(index) + " in the scene list of " +
                           std::to_string(Count()));
        return;
    }
    if (world_.IsTearingDown()) return;
    // A load asked for by a hook (of the scene being built, or any hook or routine step run outside
    // a frame) waits for the next frame: replacing the scene now would free the component whose
    // hook is running.
    if (!world_.InFrame() && !replacing_ && !world_.IsLocked()) {
        Replace(index);
        return;
    }
    if (!world_.InFrame())
        world_.log.Info("LoadScene(" + std::to_string(index) + ") asked for while hooks run: deferred to the next frame");
    DropPendingLoad();
    pendingIndex_ = index;
    pendingDelay_ = 0;
}

std::shared_ptr<SceneLoad> Scenes::LoadSceneInBackground(int index) {
    auto load = std::make_shared<SceneLoad>();
    load->index = index;
    if (index < 0 || index >= Count()) {
        world_.log.Warning("no scene " + std::to_string(index) + " in the scene list of " +
                           std::to_string(Count()));
        load->failed = true;
        load->isDone = true;
        return load;
    }
    DropPendingLoad();
    pendingIndex_ = index;
    pendingDelay_ = 1;
    pendingLoad_ = load;
    return load;
}

// A later request replaces a pending background load; its record says it will not arrive.
void Scenes::DropPendingLoad() {
    if (!pendingLoad_) return;
    pendingLoad_->failed = true;
    pendingLoad_->isDone = true;
    pendingLoad_.reset();
}

void Scenes::Update() {
    if (pendingIndex_ < 0) return;
    if (pendingDelay_ > 0) {
        --pendingDelay_;
        if (pendingLoad_) pendingLoad_->progress = 0.9f;
        return;
    }
    const int index = pendingIndex_;
    auto load = std::move(pendingLoad_);
    pendingIndex_ = -1;
    pendingLoad_.reset();
    const bool ok = Replace(index);
    if (load) {
        load->failed = !ok;
        load->progress = 1.0f;
        load->isDone = true;
    }
}

bool Scenes::Replace(int index) {
    const SceneEntry& entry = list_[static_cast<std::size_t>(index)];
    replacing_ = true;
    LoaderAccess::DestroySceneObjectsNow(world_);
    std::vector<std::string> errors;
    const std::size_t rootsBefore = world_.Roots().size();
    const bool ok = entry.build ? entry.build(world_, errors) : true;
    if (!ok) {
        for (const auto& e : errors) world_.log.Warning(e);
        world_.log.Warning("scene " + entry.name + " could not start");
    }
    // Bring the new roots to life together, after every handle between them was resolved.
    const auto roots = world_.Roots();
    if (roots.size() > rootsBefore) world_.FinishConstruction(roots.data() + rootsBefore, roots.size() - rootsBefore);
    active_ = index;
    world_.Navigation().OnSceneLoaded();
    sceneLoaded.Emit(index);
    replacing_ = false;
    return ok;
}

}  // namespace engine
