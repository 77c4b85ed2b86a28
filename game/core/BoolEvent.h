#pragma once

#include "game/core/GameEvent.h"
#include "game/core/ListenerList.h"

// A channel carrying a bool.
class BoolEvent : public GameEvent {
public:
    using Listener = Callback<bool>;

    ListenerList<bool> gameEvent;

    void AddListener(Listener callback) { gameEvent.Add(std::move(callback)); }
    void RemoveListener(const Listener& callback) { gameEvent.Remove(callback); }
    void Raise(bool value) { gameEvent.Invoke(value); }

    static void Describe(engine::Fields<BoolEvent>& f) { f.Inherit<GameEvent>(); }

    // The listeners belong to the loaded run of the asset.
    void OnUnloaded() override { gameEvent.Clear(); }
};
