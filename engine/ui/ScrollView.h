#pragma once

#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "engine/routine/Routine.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"

namespace engine {

// A viewport onto a larger content rectangle. The normalized position is 0..1 on each axis:
// vertically 1 shows the content's top and 0 its bottom, horizontally 0 its left edge. Content no
// larger than the viewport along an axis has position 0 there and does not scroll. Dragging the
// pointer over the view moves the content along the enabled axes.
class ScrollView : public PointerHandler {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport; // this object's rectangle when not set
    bool horizontal = false;
    bool vertical = true;

    static void Describe(Fields<ScrollView>& f);

    vec2 NormalizedPosition() const;
    void SetNormalizedPosition(const vec2& position);
    float VerticalNormalizedPosition() const { return NormalizedPosition().y; }
    void SetVerticalNormalizedPosition(float v);
    float HorizontalNormalizedPosition() const { return NormalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float v);

    // Whether the whole of `row` lies inside the viewport along the scrolling axes.
    bool IsInView(const RectTransform& row) const;
    // The normalized position that brings `row` fully into view by the shortest scroll from
    // `from` (a row taller than the viewport is aligned with its top, or its left edge).
    vec2 PositionShowing(const RectTransform& row, const vec2& from) const;

    // Scrolls over `duration` seconds (ease in-out) until `row` is fully in view, by the shortest
    // way; a row already in view ends it at once. Started on this component, it ends with it. The
    // latest request wins: it stops a scroll still running and starts from where that one left off.
    RoutineHandle ScrollUntilVisible(const RectTransform& row, float duration = 0.5f);
    Routine ScrollRoutine(Ref<RectTransform> row, float duration);

    void OnDrag(const PointerEvent& e) override;

private:
    struct Measure {
        UIRect view;    // viewport rectangle, in viewport space
        UIRect content; // content rectangle, in viewport space
        bool ok = false;
    };
    Measure MeasureNow() const;
    const RectTransform* View() const;
    // Moves the content by a displacement given in viewport space.
    void MoveContent(const vec2& viewDelta) const;
    bool RowInView(const RectTransform& row, UIRect& rowInView) const;

    RoutineHandle scroll_; // the scroll ScrollUntilVisible started last
};

} // namespace engine
