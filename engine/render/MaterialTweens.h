#pragma once

// One-line colour tweens of a material. A renderer's own material is the one to tween
// (renderer.GetMaterialForWrite(slot)), so that the shared file stays as it is; the tween ends
// silently once nothing holds the material any more.
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/tween/TweenManager.h"

namespace engine {

inline Tween TweenColor(World& world, Material& material, const Color& end, float duration) {
    Ref<Material> m(material);
    return world.Tweens().TweenColor(
        Ref<Object>(&material), [m] { return m ? m->GetColor() : Color(0.0f); },
        [m](const Color& c) {
            if (m) m->SetColor(c);
        },
        end, duration);
}

inline Tween TweenAlpha(World& world, Material& material, float end, float duration) {
    Ref<Material> m(material);
    return world.Tweens().TweenFloat(
        Ref<Object>(&material), [m] { return m ? m->Alpha() : 0.0f; },
        [m](float a) {
            if (m) m->SetAlpha(a);
        },
        end, duration);
}

} // namespace engine
