#pragma once

#include "game/core/GameEvent.h"
#include "game/core/ListenerList.h"

namespace EventScripts::GameAssets::GameEvents {

// A channel without payload (a rail became free, a tutorial step was reached, ...).
class VoidEvent : public GameEvent {
public:
    using Listener = Callback<>;

    ListenerList<> gameEvent;

    void AddListener(Listener callback) { gameEvent.Add(std::move(callback)); }
    void RemoveListener(const Listener& callback) { gameEvent.Remove(callback); }
    void Raise() { gameEvent.Invoke(); }

    static void Describe(engine::Fields<VoidEvent>& f) { f.Inherit<GameEvent>(); }

    // The listeners belong to the loaded run of the asset.
    void OnUnloaded() override { gameEvent.Clear(); }
};

}  // namespace EventScripts::GameAssets::GameEvents
