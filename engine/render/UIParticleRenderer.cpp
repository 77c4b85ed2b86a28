#include "engine/render/UIParticleRenderer.h"

#include "engine/core/SceneObject.h"
#include "engine/render/ParticleSystem.h"

#include <vector>

namespace engine {

void UIParticleRenderer::Describe(Fields<UIParticleRenderer>& f) {
    f.Field("scale", &UIParticleRenderer::scale);
    f.Method("Play", &UIParticleRenderer::Play);
}

void UIParticleRenderer::Play() {
    if (ParticleSystem* own = Owner().GetComponent<ParticleSystem>()) {
        own->Play(true);
        return;
    }
    // No system on the object itself: start the ones below it.
    std::vector<ParticleSystem*> below;
    Owner().GetComponentsInChildren(below);
    for (ParticleSystem* p : below)
        p->Play(false);
}

} // namespace engine
