/*
 * Turns anchors, pivot and sizes into rectangles, and rectangles into screen corners or back.
 * Sizes and matrices come from walking up the parents to the root canvas, so they can be asked for
 * any window size without changing the object. The position lives twice, as anchoredPosition and
 * as the object's local position; layoutState remembers the last local position written here, and
 * a difference from it means the transform was moved and takes precedence. Code that writes the
 * local position as layout must therefore update layoutState too.
 */
#include "engine/ui/RectTransform.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

#include <cmath>

namespace engine {

namespace {

float Cross(const vec2& a, const vec2& b) {
    return a.x * b.y - a.y * b.x;
}

vec2 LocalXY(const SceneObject& o) {
    return vec2(o.LocalPosition());
}

} // namespace

bool ScreenQuad::Contains(const vec2& p) const {
    if (!visible) return false;
    // A collapsed rectangle (scaled to zero) is never under the pointer.
    const float area = Cross(corners[2] - corners[0], corners[3] - corners[1]);
    // The cross product of the diagonals is twice the signed area; corners (0,0), (0,3), (2,3),
    // (2,0) give -12, hence the absolute value.
    if (std::fabs(area) < 1e-6f) return false;
    bool anyPositive = false;
    bool anyNegative = false;
    for (std::size_t i = 0; i < 4; ++i) {
        const float side = Cross(corners[(i + 1) % 4] - corners[i], p - corners[i]);
        if (side > 0.0f) anyPositive = true;
        if (side < 0.0f) anyNegative = true;
    }
    // An inside point lies on the same side of all four edges. Which side depends on the winding,
    // which a mirroring scale reverses, so either sign is accepted; a zero, on an edge's line,
    // rules nothing out.
    return !(anyPositive && anyNegative);
}

void RectLayoutState::Describe(Fields<RectLayoutState>& f) {
    f.Field("done", &RectLayoutState::done).Field("at", &RectLayoutState::at);
}

void RectTransform::Describe(Fields<RectTransform>& f) {
    f.Field("anchorMin", &RectTransform::anchorMin).Field("anchorMax", &RectTransform::anchorMax);
    f.Field("pivot", &RectTransform::pivot).Field("sizeDelta", &RectTransform::sizeDelta);
    f.Field("anchoredPosition", &RectTransform::anchoredPosition);
    f.Field("layoutState", &RectTransform::layoutState);
}

// The pivot picks a point between the two anchors: in a parent spanning 0..200, anchors 0.25 and
// 0.75 lie at 50 and 150, and pivot 0.5 gives 100.
vec2 RectTransform::AnchorReference(const UIRect& parent) const {
    const vec2 span = parent.Size();
    const vec2 aMin = parent.min + span * anchorMin;
    const vec2 aMax = parent.min + span * anchorMax;
    return aMin + (aMax - aMin) * pivot;
}

UIRect RectTransform::RectInParent(const UIRect& parent) const {
    // Parent width 200, anchors 0 and 1 and sizeDelta -20 give a width of 180; with pivot 0.5 the
    // rectangle runs from -90 to 90.
    const vec2 size = parent.Size() * (anchorMax - anchorMin) + sizeDelta;
    return {-pivot * size, (vec2(1.0f) - pivot) * size};
}

UIRect RectTransform::RectFor(const vec2& screenSize) const {
    const SceneObject* parent = Owner().Parent();
    // Without a parent the empty rectangle contributes no span, so the size is sizeDelta alone.
    return RectInParent(parent ? FrameOf(*parent, screenSize) : UIRect{});
}

UIRect RectTransform::Rect() const {
    return RectFor(GetWorld().input.screenSize);
}

void RectTransform::SetSize(const vec2& size) {
    const SceneObject* parent = Owner().Parent();
    const UIRect pf = parent ? FrameOf(*parent, GetWorld().input.screenSize) : UIRect{};
    // Solves RectInParent's size for sizeDelta: width 150 in a parent of 200 with anchors 0 and 1
    // needs -50.
    sizeDelta = size - pf.Size() * (anchorMax - anchorMin);
}

bool RectTransform::MovedSinceLayout() const {
    const vec2 local = LocalXY(Owner());
    // Before its first layout an object at its parent's pivot is taken as unplaced, so that the
    // anchored position from data applies; anywhere else it was placed through its transform.
    if (!layoutState.done) return local != vec2(0.0f);
    // Compared exactly, so even a tiny change made through the transform counts as a move.
    return local != layoutState.at;
}

vec2 RectTransform::AnchoredPosition() const {
    if (!MovedSinceLayout()) return anchoredPosition;
    const SceneObject* parent = Owner().Parent();
    const UIRect pf = parent ? FrameOf(*parent, GetWorld().input.screenSize) : UIRect{};
    // A pending move is only reported here, not stored; Reconcile is what takes it over into
    // anchoredPosition.
    return LocalXY(Owner()) - AnchorReference(pf);
}

void RectTransform::SetAnchoredPosition(const vec2& p) {
    anchoredPosition = p;
    const SceneObject* parent = Owner().Parent();
    const UIRect pf = parent ? FrameOf(*parent, GetWorld().input.screenSize) : UIRect{};
    const vec2 local = AnchorReference(pf) + p;
    Owner().SetLocalPosition(vec3(local, Owner().LocalPosition().z));
    // Recording the position just written keeps MovedSinceLayout false, so the next Reconcile
    // keeps p instead of deriving it from the transform.
    layoutState = {true, local};
}

void RectTransform::Reconcile(const vec2& reference) {
    // Must come before the local position is overwritten, or the move is lost. With reference 100
    // and last position 120, an object moved to 150 gets anchored position 50; an unmoved one
    // keeps its 20 and follows the reference.
    if (MovedSinceLayout()) anchoredPosition = LocalXY(Owner()) - reference;
    const vec2 local = reference + anchoredPosition;
    Owner().SetLocalPosition(vec3(local, Owner().LocalPosition().z));
    layoutState = {true, local};
}

Canvas* RectTransform::RootCanvas() const {
    Canvas* found = nullptr;
    // Goes on past the first canvas found, so the outermost one wins.
    for (SceneObject* o = &Owner(); o; o = o->Parent())
        if (auto* c = o->GetComponent<Canvas>()) found = c;
    return found;
}

ScreenQuad RectTransform::ScreenRect(const vec2& screenSize) const {
    const Canvas* canvas = nullptr;
    const mat4 m = PlacementMatrix(Owner(), screenSize, &canvas);
    if (!canvas) return {};
    return QuadOf(RectFor(screenSize), m, !canvas->IsScreenSpace(), canvas->ViewCamera(), screenSize);
}

bool RectTransform::ScreenPointToLocal(const vec2& screenPoint, const vec2& screenSize, vec2& local) const {
    return engine::ScreenPointToLocal(Owner(), screenPoint, screenSize, local);
}

bool ScreenPointToLocal(const SceneObject& object, const vec2& screenPoint, const vec2& screenSize,
                        vec2& local) {
    const Canvas* canvas = nullptr;
    const mat4 m = PlacementMatrix(object, screenSize, &canvas);
    if (!canvas) return false;
    vec3 origin;
    vec3 direction;
    if (canvas->IsScreenSpace()) {
        // A screen-space matrix already yields pixels, so the ray is simply the line through the
        // point along z.
        origin = vec3(screenPoint, 0.0f);
        direction = vec3(0.0f, 0.0f, 1.0f);
    } else {
        const Camera* camera = canvas->ViewCamera();
        if (!camera) return false;
        camera->ScreenPointToRay(screenPoint, screenSize, origin, direction);
    }
    // Where the ray meets the object's plane (z = 0 of its own space).
    const mat4 inv = glm::inverse(m);
    // The origin is transformed with w = 1 as a point, the direction with w = 0 so that
    // translation leaves it alone.
    const vec3 o = vec3(inv * vec4(origin, 1.0f));
    const vec3 d = vec3(inv * vec4(direction, 0.0f));
    if (std::fabs(d.z) < 1e-9f) return false;
    const float t = -o.z / d.z;
    // Behind the camera counts as a miss. A screen-space ray has an arbitrary start at z = 0, so
    // there a negative t is as good as a positive one.
    if (!canvas->IsScreenSpace() && t < 0.0f) return false;
    local = vec2(o + d * t);
    return true;
}

UIRect FrameOf(const SceneObject& object, const vec2& screenSize) {
    // Tested first, so a root canvas that also has a RectTransform uses its canvas area.
    if (const Canvas* c = object.GetComponent<Canvas>(); c && c->IsRoot()) return c->Frame(screenSize);
    if (const RectTransform* rt = object.GetComponent<RectTransform>()) return rt->RectFor(screenSize);
    if (const SceneObject* parent = object.Parent()) {
        const UIRect pf = FrameOf(*parent, screenSize);
        const vec2 local = LocalXY(object);
        // Expresses the parent's rectangle relative to this object: 0..100 with the object at 30
        // becomes -30..70.
        return {pf.min - local, pf.max - local};
    }
    return {};
}

// Recurses to the root and multiplies the matrices on the way back down. The canvas pointer is
// written and read without a check, so it must not be null.
mat4 PlacementMatrix(const SceneObject& object, const vec2& screenSize, const Canvas** canvas) {
    if (const Canvas* c = object.GetComponent<Canvas>(); c && c->IsRoot()) {
        *canvas = c;
        return c->IsScreenSpace() ? c->ScreenMatrix(screenSize) : object.LocalToWorld();
    }
    const SceneObject* parent = object.Parent();
    if (!parent) {
        *canvas = nullptr;
        return object.LocalToWorld();
    }
    const mat4 parentMatrix = PlacementMatrix(*parent, screenSize, canvas);
    vec3 local = object.LocalPosition();
    if (const RectTransform* rt = object.GetComponent<RectTransform>(); rt && *canvas) {
        // Worked out from the anchors for the requested window, since the stored local position
        // fits only the window last laid out. Depth, rotation and scale still come from the
        // transform.
        const vec2 p = rt->AnchorReference(FrameOf(*parent, screenSize)) + rt->AnchoredPosition();
        local.x = p.x;
        local.y = p.y;
    }
    return parentMatrix * TRS(local, object.LocalRotation(), object.LocalScale());
}

ScreenQuad QuadOf(const UIRect& rect, const mat4& matrix, bool worldSpace, const Camera* camera,
                  const vec2& screenSize) {
    if (!worldSpace) return QuadOf(rect, matrix, nullptr);
    if (!camera) return {};
    const Camera::ScreenProjection projection = camera->ProjectionFor(screenSize);
    return QuadOf(rect, matrix, &projection);
}

ScreenQuad QuadOf(const UIRect& rect, const mat4& matrix, const Camera::ScreenProjection* projection) {
    ScreenQuad q;
    const vec2 local[4] = {rect.min, vec2(rect.min.x, rect.max.y), rect.max, vec2(rect.max.x, rect.min.y)};
    q.visible = true;
    for (std::size_t i = 0; i < 4; ++i) {
        const vec3 p = vec3(matrix * vec4(local[i], 0.0f, 1.0f));
        if (!projection) {
            q.corners[i] = vec2(p);
            continue;
        }
        const vec3 s = (*projection)(p);
        // A single corner without positive depth discards the whole quad, as its projected
        // position could not be used for bounds or hit tests.
        if (s.z <= 0.0f) return {};
        q.corners[i] = vec2(s);
    }
    q.min = glm::min(glm::min(q.corners[0], q.corners[1]), glm::min(q.corners[2], q.corners[3]));
    q.max = glm::max(glm::max(q.corners[0], q.corners[1]), glm::max(q.corners[2], q.corners[3]));
    return q;
}

} // namespace engine
