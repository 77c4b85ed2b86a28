#pragma once

#include "engine/core/Component.h"
#include "engine/data/Fields.h"

#include <glm/vec3.hpp>
#include <string>

namespace engine {
class SceneObject;
}

// Plays pooled particle effects inside the user interface, on request of the global action
// SpawnVFXForUIEvent. An effect returns to its pool by switching itself off when its particles
// have finished.
class VfxManager : public engine::Component {
public:
    static void Describe(engine::Fields<VfxManager>&) {}

    void SpawnVFXForUI(std::string tag, glm::vec3 position, float scaleOfVFX);
    // Makes the effect's own particle system, and those of its direct children up to the first
    // child without one, switch their objects off when they stop. Answers false when the effect
    // has no particle system of its own.
    bool MakeParticleSystemDisableAfterPlay(engine::SceneObject& obj);

    void OnActivate() override;
    void OnDeactivate() override;
};
