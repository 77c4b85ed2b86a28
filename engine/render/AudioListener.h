#pragma once

#include "engine/audio/AudioEvents.h"
#include "engine/core/Component.h"
#include "engine/data/Fields.h"

namespace engine {

// Where the player hears from: sound is heard only while an active, enabled listener exists (the
// game's sound setting switches the main camera's listener on and off). Listeners count
// themselves in the world's AudioEvents, which drops requests made while none is active.
class AudioListener : public Component {
public:
    static void Describe(Fields<AudioListener>&) {}

protected:
    void OnActivate() override { AudioEvents::Of(GetWorld()).ListenerActivated(); }
    void OnDeactivate() override { AudioEvents::Of(GetWorld()).ListenerDeactivated(); }
};

} // namespace engine
