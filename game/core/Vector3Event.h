#pragma once

#include <glm/vec3.hpp>

#include "game/core/GameEvent.h"
#include "game/core/ListenerList.h"

// A channel carrying a 3D vector.
class Vector3Event : public GameEvent {
public:
    using Listener = Callback<glm::vec3>;

    ListenerList<glm::vec3> gameEvent;

    void AddListener(Listener callback) { gameEvent.Add(std::move(callback)); }
    void RemoveListener(const Listener& callback) { gameEvent.Remove(callback); }
    void Raise(glm::vec3 value) { gameEvent.Invoke(value); }

    static void Describe(engine::Fields<Vector3Event>& f) { f.Inherit<GameEvent>(); }

    // The listeners belong to the loaded run of the asset.
    void OnUnloaded() override { gameEvent.Clear(); }
};
