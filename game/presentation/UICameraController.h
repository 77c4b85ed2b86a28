#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

// Switches the user interface's level-end confetti on when a level is completed and off again
// when the next level begins.
class UICameraController : public engine::Component {
public:
    engine::Ref<engine::SceneObject> _particleConfetiEffect;

    static void Describe(engine::Fields<UICameraController>& f);

    void EnableConfetties();
    void DisableConfetties();

    void OnActivate() override;
    void OnDeactivate() override;
};
