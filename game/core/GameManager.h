#pragma once

#include "engine/core/Component.h"
#include "engine/data/Fields.h"

// Fixes the frame rate and switches the log off for the whole run; survives every scene load.
class GameManager : public engine::Component {
public:
    static GameManager* Instance() { return instance_.Get(); }

    static void Describe(engine::Fields<GameManager>&) {}

    void Singleton();
    void OnCreate() override;
    void OnDestroy() override;

private:
    static inline engine::Ref<GameManager> instance_;
};
