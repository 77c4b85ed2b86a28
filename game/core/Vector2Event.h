#pragma once

#include <glm/vec2.hpp>

#include "game/core/GameEvent.h"
#include "game/core/ListenerList.h"

// A channel carrying a 2D vector.
class Vector2Event : public GameEvent {
public:
    using Listener = Callback<glm::vec2>;

    ListenerList<glm::vec2> gameEvent;

    void AddListener(Listener callback) { gameEvent.Add(std::move(callback)); }
    void RemoveListener(const Listener& callback) { gameEvent.Remove(callback); }
    void Raise(glm::vec2 value) { gameEvent.Invoke(value); }

    static void Describe(engine::Fields<Vector2Event>& f) { f.Inherit<GameEvent>(); }

    // The listeners belong to the loaded run of the asset.
    void OnUnloaded() override { gameEvent.Clear(); }
};
