#pragma once

#include "engine/core/Component.h"
#include "engine/data/Fields.h"

namespace engine {

// Where the player hears from: the front-end plays sound only while an active, enabled listener
// exists (the game's sound setting switches the main camera's listener on and off).
class AudioListener : public Component {
public:
    static void Describe(Fields<AudioListener>&) {}
};

} // namespace engine
