#pragma once

#include <glm/vec3.hpp>
#include <string>

#include "game/core/ListenerList.h"

// The game's global actions. They are process-wide, so they outlive worlds and scenes: every
// listener removes its callback on deactivate, and whoever starts a new world (the application,
// each test) calls Clear() first so that nothing of an earlier run is called.
class Events {
public:
    static inline ListenerList<> LevelCompletedEvent;
    static inline ListenerList<> StopConfettiesEvent;
    static inline ListenerList<> LevelStartedEvent;
    // position, moneyCount
    static inline ListenerList<glm::vec3, float> SpawnMoneyEvent;
    // tag, position, scaleOfVFX
    static inline ListenerList<std::string, glm::vec3, float> SpawnVFXForUIEvent;
    // the money change
    static inline ListenerList<int> ScoreAdded;
    // the player's carried stack changed
    static inline ListenerList<> MaterialStackedEvent;
    static inline ListenerList<> EnginePartFinished;
    static inline ListenerList<> UpgradedChar;

    static void Clear();
};
