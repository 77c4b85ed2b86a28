#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Signal.h"

namespace engine {

class World;

// Fills the world with one scene's objects (under construction: the world activates them once
// the builder returns). Answers false with the problems listed when the scene cannot start.
using SceneBuilder = std::function<bool(World&, std::vector<std::string>& errors)>;

struct SceneEntry {
    std::string name;
    SceneBuilder build;
};

// The progress of a background load; done on the frame the new scene replaced the old.
struct SceneLoad {
    int index = -1;
    float progress = 0.0f;
    bool isDone = false;
    bool failed = false;
};

// The scene list and the loading of scenes. A load replaces every loaded object except those
// marked to survive, at step 2 of a frame, and then raises `sceneLoaded` with the new index.
class Scenes {
public:
    explicit Scenes(World& world) : world_(world) {}

    void SetList(std::vector<SceneEntry> list) { list_ = std::move(list); }
    const std::vector<SceneEntry>& List() const { return list_; }
    int Count() const { return static_cast<int>(list_.size()); }
    int ActiveIndex() const { return active_; }

    // Replaces the loaded scenes at the start of the next frame. Outside a frame (at start-up,
    // in tests) it replaces them now. An index outside the list is ignored with a warning.
    void LoadScene(int index);
    // Like LoadScene, but the new scene takes one frame more to arrive, and the returned record
    // tells when it has.
    std::shared_ptr<SceneLoad> LoadSceneInBackground(int index);

    Signal<int> sceneLoaded;

    // Step 2 of the frame.
    void Update();

private:
    bool Replace(int index);
    void DropPendingLoad();

    World& world_;
    std::vector<SceneEntry> list_;
    int active_ = -1;
    int pendingIndex_ = -1;
    int pendingDelay_ = 0;
    bool replacing_ = false;
    std::shared_ptr<SceneLoad> pendingLoad_;
};

}  // namespace engine
