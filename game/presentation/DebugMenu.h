#pragma once

#include "engine/core/Component.h"
#include "engine/data/Fields.h"

// Marks the debug menu's panel. Its child 1 holds, as its child 0, the level buttons' container.
class DebugMenu : public engine::Component {
public:
    static void Describe(engine::Fields<DebugMenu>&) {}
};
