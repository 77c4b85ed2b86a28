#pragma once

#include "game/core/GameEvent.h"
#include "game/core/ListenerList.h"

namespace EventScripts::GameAssets::GameEvents {

// A channel carrying an int. With `defineBeforehand` the data fixes the payload: every raise
// delivers `alreadyDefinedValue`, whatever the raiser passed.
class IntEvent : public GameEvent {
public:
    using Listener = Callback<int>;

    bool defineBeforehand = false;
    int alreadyDefinedValue = 0;
    ListenerList<int> gameEvent;

    void AddListener(Listener callback) { gameEvent.Add(std::move(callback)); }
    void RemoveListener(const Listener& callback) { gameEvent.Remove(callback); }
    void Raise(int value) { gameEvent.Invoke(defineBeforehand ? alreadyDefinedValue : value); }

    static void Describe(engine::Fields<IntEvent>& f) {
        f.Inherit<GameEvent>();
        f.Field("defineBeforehand", &IntEvent::defineBeforehand);
        f.Field("alreadyDefinedValue", &IntEvent::alreadyDefinedValue);
    }

    // The listeners belong to the loaded run of the asset.
    void OnUnloaded() override { gameEvent.Clear(); }
};

}  // namespace EventScripts::GameAssets::GameEvents
