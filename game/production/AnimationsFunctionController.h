#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"

class MachineController;

// Sits beside the press's animator, which calls only components of its own object, and passes
// the press animation's event on to the machine above.
class AnimationsFunctionController : public engine::Component {
public:
    engine::Ref<MachineController> machineController;

    static void Describe(engine::Fields<AnimationsFunctionController>& f);

    void PressFinished();

    void OnFirstFrame() override;
};
