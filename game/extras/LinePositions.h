#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace engine {
class LineRenderer;
}

// The tutorial's guide line: drawn from the current step's destination (pos1) to the player
// (pos2), a little above the floor. The steps show and hide it and aim it through pos1.
class LinePositions : public engine::Component {
public:
    static inline engine::Ref<LinePositions> instance;

    engine::Ref<engine::LineRenderer> line;
    engine::Ref<engine::SceneObject> pos1;
    engine::Ref<engine::SceneObject> pos2;
    float width = 0.0f;

    static void Describe(engine::Fields<LinePositions>& f);

    void OnCreate() override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnDestroy() override;
};
