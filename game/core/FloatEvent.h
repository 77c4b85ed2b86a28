#pragma once

#include "game/core/GameEvent.h"
#include "game/core/ListenerList.h"

// A channel carrying a float.
class FloatEvent : public GameEvent {
public:
    using Listener = Callback<float>;

    ListenerList<float> gameEvent;

    void AddListener(Listener callback) { gameEvent.Add(std::move(callback)); }
    void RemoveListener(const Listener& callback) { gameEvent.Remove(callback); }
    void Raise(float value) { gameEvent.Invoke(value); }

    static void Describe(engine::Fields<FloatEvent>& f) { f.Inherit<GameEvent>(); }

    // The listeners belong to the loaded run of the asset.
    void OnUnloaded() override { gameEvent.Clear(); }
};
