#pragma once

#include "engine/core/Component.h"
#include "engine/data/Fields.h"

namespace engine {

// Draws the particle systems of its object and its children inside the screen-space user
// interface (canvas units), at a uniform scale.
class UIParticleRenderer : public Component {
public:
    float scale = 1.0f;

    static void Describe(Fields<UIParticleRenderer>& f);

    void SetScale(float s) { scale = s; }
    // Plays the particle system of its object, with its children's.
    void Play();
};

} // namespace engine
