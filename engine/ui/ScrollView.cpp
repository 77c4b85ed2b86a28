/*
 * Scrolls a content rectangle behind a viewport by changing the content's anchored position. Each
 * operation first measures both rectangles in the viewport's space, after bringing the layout up
 * to date, and then converts between the content's low edge and a 0..1 position. No scroll
 * position is stored: it is read back from the rectangles, so dragging, direct setting and the
 * timed scroll all work on the same state. The timed scroll is a routine that sets a new position
 * each frame.
 */
#include "engine/ui/ScrollView.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/routine/Scheduler.h"
#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Bounds, in `to`'s space, of a rectangle given in `from`'s space.
UIRect MapRect(const UIRect& r, const SceneObject& from, const SceneObject& to) {
    const mat4 m = to.WorldToLocal() * from.LocalToWorld();
    const vec2 corners[4] = {r.min, vec2(r.min.x, r.max.y), r.max, vec2(r.max.x, r.min.y)};
    // Starts inside out so that the first corner sets both bounds; mapping all four corners keeps
    // the bounds right under rotation.
    UIRect out{vec2(1e30f), vec2(-1e30f)};
    for (const vec2& c : corners) {
        const vec2 p = vec2(m * vec4(c, 0.0f, 1.0f));
        out.min = glm::min(out.min, p);
        out.max = glm::max(out.max, p);
    }
    return out;
}

// Eases at both ends, where the slope is zero: 0.25 gives about 0.156, 0.5 gives 0.5.
float SmoothStep(float t) {
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

void ScrollView::Describe(Fields<ScrollView>& f) {
    f.Field("content", &ScrollView::content).Field("viewport", &ScrollView::viewport);
    f.Field("horizontal", &ScrollView::horizontal).Field("vertical", &ScrollView::vertical);
    f.Method("SetVerticalNormalizedPosition", &ScrollView::SetVerticalNormalizedPosition);
    f.Method("SetHorizontalNormalizedPosition", &ScrollView::SetHorizontalNormalizedPosition);
}

const RectTransform* ScrollView::View() const {
    if (const RectTransform* v = viewport.Get()) return v;
    return Owner().GetComponent<RectTransform>();
}

ScrollView::Measure ScrollView::MeasureNow() const {
    Measure m;
    const RectTransform* view = View();
    const RectTransform* c = content.Get();
    // The result keeps ok false, and callers then leave the content alone or return a fallback.
    if (!view || !c) return m;
    // Rows added this frame are placed by the layout only at the next frame's start; measure a
    // layout that includes them.
    GetWorld().UI().UpdateLayout();
    m.view = view->Rect();
    m.content = MapRect(c->Rect(), c->Owner(), view->Owner());
    m.ok = true;
    return m;
}

vec2 ScrollView::NormalizedPosition() const {
    const Measure m = MeasureNow();
    if (!m.ok) return vec2(0.0f);
    vec2 n(0.0f);
    for (int axis = 0; axis < 2; ++axis) {
        const float scrollable = m.content.Size()[axis] - m.view.Size()[axis];
        // With the view at 0..100 and the content at -150..150, 200 units can scroll and the
        // position is 150 / 200 = 0.75. The test also avoids dividing by zero when the sizes
        // match.
        if (scrollable > kEpsilon) n[axis] = (m.view.min[axis] - m.content.min[axis]) / scrollable;
    }
    return n;
}

void ScrollView::MoveContent(const vec2& viewDelta) const {
    RectTransform* c = content.Get();
    const RectTransform* view = View();
    if (!c || !view) return;
    const SceneObject* parent = c->Owner().Parent();
    if (!parent) return;
    const mat4 m = parent->WorldToLocal() * view->Owner().LocalToWorld();
    // With w = 0 the displacement is turned and scaled into the space of the content's parent, but
    // not translated.
    const vec2 d = vec2(m * vec4(viewDelta, 0.0f, 0.0f));
    c->SetAnchoredPosition(c->AnchoredPosition() + d);
}

void ScrollView::SetNormalizedPosition(const vec2& position) {
    const Measure m = MeasureNow();
    if (!m.ok) return;
    vec2 delta(0.0f);
    const bool enabled[2] = {horizontal, vertical};
    for (int axis = 0; axis < 2; ++axis) {
        const float scrollable = m.content.Size()[axis] - m.view.Size()[axis];
        if (!enabled[axis] || scrollable <= kEpsilon) continue;
        // Inverts NormalizedPosition: in a view at 0..100 with 200 units to scroll, position 0.25
        // wants the content's low edge at -50; if it is at -150, the content moves up by 100.
        const float wanted = m.view.min[axis] - Clamp01(position[axis]) * scrollable;
        delta[axis] = wanted - m.content.min[axis];
    }
    if (delta != vec2(0.0f)) MoveContent(delta);
}

void ScrollView::SetVerticalNormalizedPosition(float v) {
    // Reads the current position first so that the other axis keeps its value.
    vec2 p = NormalizedPosition();
    p.y = v;
    SetNormalizedPosition(p);
}

void ScrollView::SetHorizontalNormalizedPosition(float v) {
    vec2 p = NormalizedPosition();
    p.x = v;
    SetNormalizedPosition(p);
}

bool ScrollView::RowInView(const RectTransform& row, UIRect& rowInView) const {
    const RectTransform* view = View();
    if (!view) return false;
    rowInView = MapRect(row.Rect(), row.Owner(), view->Owner());
    return true;
}

bool ScrollView::IsInView(const RectTransform& row) const {
    // Measuring comes before RowInView because it updates the layout that the row's rectangle
    // depends on.
    const Measure m = MeasureNow();
    UIRect r;
    if (!m.ok || !RowInView(row, r)) return false;
    const bool enabled[2] = {horizontal, vertical};
    // Allows for rounding, so a row scrolled exactly to an edge still counts as in view.
    constexpr float kSlack = 0.01f;
    for (int axis = 0; axis < 2; ++axis) {
        if (!enabled[axis]) continue;
        if (r.min[axis] < m.view.min[axis] - kSlack || r.max[axis] > m.view.max[axis] + kSlack) return false;
    }
    return true;
}

vec2 ScrollView::PositionShowing(const RectTransform& row, const vec2& from) const {
    const Measure m = MeasureNow();
    UIRect r;
    if (!m.ok || !RowInView(row, r)) return from;
    vec2 target = from;
    const bool enabled[2] = {horizontal, vertical};
    for (int axis = 0; axis < 2; ++axis) {
        const float scrollable = m.content.Size()[axis] - m.view.Size()[axis];
        if (!enabled[axis] || scrollable <= kEpsilon) continue;
        // The row's place inside the content does not change while the content scrolls.
        const float relMin = r.min[axis] - m.content.min[axis];
        const float relMax = r.max[axis] - m.content.min[axis];
        // The content's low edge at the position `from`, which need not be where the content is
        // now.
        const float start = m.view.min[axis] - Clamp01(from[axis]) * scrollable;
        // The content positions that show the whole row: from its low edge on the view's low
        // edge up to its high edge on the view's high edge.
        const float lo = m.view.min[axis] - relMin;
        const float hi = m.view.max[axis] - relMax;
        // For a view at 0..100, content 300 high and a row at 40..60 inside it, lo is -40 and hi
        // is 40. From position 1 the start is -200, clamped to -40, which gives position 0.2.
        float c;
        if (lo > hi)
            c = axis == 1 ? hi : lo; // larger than the view: show its top, or its left edge
        else
            c = std::clamp(start, lo, hi);
        target[axis] = Clamp01((m.view.min[axis] - c) / scrollable);
    }
    return target;
}

RoutineHandle ScrollView::ScrollUntilVisible(const RectTransform& row, float duration) {
    // Two scrolls running together would both set the position every frame, so the earlier one is
    // stopped first.
    StopRoutine(scroll_);
    scroll_ = StartRoutine(ScrollRoutine(Ref<RectTransform>(row), duration));
    return scroll_;
}

Routine ScrollView::ScrollRoutine(Ref<RectTransform> row, float duration) {
    const vec2 from = NormalizedPosition();
    double elapsed = 0.0;
    if (const RectTransform* r = row.Get()) {
        const vec2 target = PositionShowing(*r, from);
        if (glm::length(target - from) < 1e-5f) co_return;
    }
    while (true) {
        // The row is looked up again after every wait, as it may be gone by then, and its target
        // is recomputed in case the content has changed size.
        const RectTransform* r = row.Get();
        if (!r) co_return;
        const vec2 target = PositionShowing(*r, from);
        // Summed frame times reach the duration within the scheduler's margin, as a Wait does.
        const double d = static_cast<double>(duration);
        // A duration of zero takes the first branch at once, so the content jumps to the target in
        // one step and nothing is divided by zero.
        const float t = elapsed + Scheduler::kTimeEpsilon >= d ? 1.0f : Clamp01(static_cast<float>(elapsed / d));
        SetNormalizedPosition(from + (target - from) * SmoothStep(t));
        if (t >= 1.0f) co_return;
        co_await NextFrame();
        // Added after the wait, so the first step shows the starting position and each later one
        // counts the frame just begun.
        elapsed += static_cast<double>(GetWorld().time.deltaTime);
    }
}

void ScrollView::OnDrag(const PointerEvent& e) {
    const RectTransform* view = View();
    if (!view) return;
    vec2 d = vec2(view->Owner().WorldToLocal() * vec4(e.delta, 0.0f, 0.0f));
    if (!horizontal) d.x = 0.0f;
    if (!vertical) d.y = 0.0f;
    if (d == vec2(0.0f)) return;
    MoveContent(d);
    // On an axis that can scroll, a drag past the end, say to 1.1, is pulled back to 1 here.
    SetNormalizedPosition(glm::clamp(NormalizedPosition(), vec2(0.0f), vec2(1.0f)));
}

} // namespace engine
