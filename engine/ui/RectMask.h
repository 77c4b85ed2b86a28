#pragma once

#include "engine/core/Component.h"
#include "engine/data/Fields.h"

namespace engine {

// Clips its object's subtree to its rectangle, for drawing and for the pointer alike (a scroll
// view's viewport: rows scrolled out of view can be neither seen nor pressed).
class RectMask : public Component {
public:
    static void Describe(Fields<RectMask>&) {}
};

} // namespace engine
