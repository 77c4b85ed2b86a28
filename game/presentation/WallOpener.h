#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "engine/routine/Routine.h"

namespace engine {
class SkinnedMesh;
}

// A door in a wall that bends open (its first blend shape) while customers pass: every customer
// entering its trigger volume starts an opening over 1 s, every one leaving a closing over 1 s.
// Nothing else moves it.
class WallOpener : public engine::Component {
public:
    static constexpr float kOpenWeight = 55.0f;

    engine::Ref<engine::SkinnedMesh> skmr;
    // Routines under way, for the world dump: the door's weight is whatever the last of them wrote.
    int openings = 0;
    int closings = 0;

    static void Describe(engine::Fields<WallOpener>& f);

    engine::Routine OpenTheDoor();
    engine::Routine CloseTheDoor();

    void OnFirstFrame() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void OnTriggerExit(engine::Collider& other) override;
};
