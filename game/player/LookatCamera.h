#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace engine {
class Camera;
}

// Keeps a world-space label square to the main camera.
class LookatCamera : public engine::Component {
public:
    engine::Ref<engine::Camera> camera;

    static void Describe(engine::Fields<LookatCamera>& f);

    void OnFirstFrame() override;
    void OnFrame() override;
};
