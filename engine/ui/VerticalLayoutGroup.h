#pragma once

#include "engine/core/Component.h"
#include "engine/data/Fields.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// Stacks the active children's rectangles from the top down, in sibling order, inside the
// padding, `spacing` apart; optionally stretches them to the group's width and grows the group's
// height to hold them all (a scroll view's content). The layout applies it at the start of every
// frame, before the children are placed, so a child's own anchored position is overridden.
class VerticalLayoutGroup : public Component {
public:
    float paddingLeft = 0.0f;
    float paddingRight = 0.0f;
    float paddingTop = 0.0f;
    float paddingBottom = 0.0f;
    float spacing = 0.0f;
    bool controlChildWidth = true;
    bool fitHeight = false;

    static void Describe(Fields<VerticalLayoutGroup>& f);

    // Sizes the group (fitHeight) and places its children, given the rectangle of the group's
    // parent; called by the layout.
    void Arrange(const UIRect& parentFrame);
};

} // namespace engine
