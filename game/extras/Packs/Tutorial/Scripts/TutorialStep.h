#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

namespace Packs::Tutorial::Scripts {

// Base of the tutorial's steps: where the step leads the player.
class TutorialStep : public engine::Component {
public:
    engine::Ref<engine::SceneObject> destinationObj;

    static void Describe(engine::Fields<TutorialStep>& f) {
        f.Field("destinationObj", &TutorialStep::destinationObj);
    }
};

} // namespace Packs::Tutorial::Scripts
