#pragma once

#include "engine/core/World.h"
#include "engine/data/CallList.h"
#include "engine/data/Fields.h"
#include "game/core/Events.h"
#include "game/core/UIManager.h"
#include "game/core/VoidEvent.h"

#include <memory>

namespace extras_test {

constexpr float kFrame = 1.0f / 60.0f;

// Counts how often a scene-set call list ran.
struct CallCounter : engine::Component {
    int calls = 0;
};

// A call list of one call that counts on `counter`.
inline engine::CallList CountingCalls(CallCounter& counter) {
    static const engine::MethodInfo count{
        "Count", engine::CallArg::Kind::None,
        [](engine::Object& o, const engine::CallArg&) { ++static_cast<CallCounter&>(o).calls; }};
    engine::CallList list;
    engine::Call call;
    call.object = &counter.Owner();
    call.component = &counter;
    call.method = &count;
    list.calls.push_back(call);
    return list;
}

inline std::shared_ptr<EventScripts::GameAssets::GameEvents::VoidEvent> NewEvent() {
    return std::make_shared<EventScripts::GameAssets::GameEvents::VoidEvent>();
}

// A world with the game state (for its money) and nothing else; the starting money is taken as
// granted so that it does not arrive in the middle of a test.
struct GameWorld {
    engine::World world;

    GameWorld() {
        Events::Clear();
        world.log.enabled = false;
        world.Store().SetInt("baslangicpara", 1);
        world.CreateObject("Game").AddComponent<Managers::UIManager>();
    }
    ~GameWorld() { Events::Clear(); }

    Managers::UIManager& Game() { return *Managers::UIManager::Instance(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
};

} // namespace extras_test
