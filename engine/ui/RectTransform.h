#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"
#include "engine/render/Camera.h"

#include <array>

namespace engine {

class Canvas;
class Camera;
class SceneObject;

// A rectangle in some object's local space, relative to that object's pivot.
struct UIRect {
    vec2 min{0.0f};
    vec2 max{0.0f};

    vec2 Size() const { return max - min; }
    vec2 Center() const { return (min + max) * 0.5f; }
    bool Contains(const vec2& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

// A rectangle as the player sees it: its four corners in screen pixels (origin bottom left, y up;
// bottom-left, top-left, top-right, bottom-right of the rectangle), and their bounds.
struct ScreenQuad {
    std::array<vec2, 4> corners{};
    vec2 min{0.0f};
    vec2 max{0.0f};
    bool visible = false; // false when the object is not under a canvas or lies behind the camera

    bool Contains(const vec2& p) const;
};

// Where the layout last put its object; kept by the engine, listed as a field only so that copies
// of an object carry it.
struct RectLayoutState {
    bool done = false;
    vec2 at{0.0f};

    static void Describe(Fields<RectLayoutState>& f);
};

// The rectangle of a user-interface object inside its parent's rectangle. Anchors are fractions
// of the parent's rectangle; the anchored position is the pivot's offset from the anchors'
// reference point; sizeDelta is what the rectangle adds to the span of its anchors.
//
// The object's local position is kept in step with the anchored position, so world positions
// under a screen-space canvas are screen pixels: moving, tweening or placing the object by its
// transform moves the anchored position with it (see docs/engine/ui.md for the rules).
class RectTransform : public Component {
public:
    vec2 anchorMin{0.5f};
    vec2 anchorMax{0.5f};
    vec2 pivot{0.5f};
    vec2 sizeDelta{100.0f};
    vec2 anchoredPosition{0.0f};
    RectLayoutState layoutState;

    static void Describe(Fields<RectTransform>& f);

    // --- placement, for the window size the world has now (world.input.screenSize)
    vec2 AnchoredPosition() const;
    void SetAnchoredPosition(const vec2& p);
    void SetAnchors(const vec2& min, const vec2& max) {
        anchorMin = min;
        anchorMax = max;
    }
    // The rectangle in the object's own space (relative to its pivot).
    UIRect Rect() const;
    vec2 Size() const { return Rect().Size(); }
    // Sets the rectangle's size keeping anchors and pivot position.
    void SetSize(const vec2& size);

    // --- for any window size (pixels); these never change the object
    UIRect RectFor(const vec2& screenSize) const;
    ScreenQuad ScreenRect(const vec2& screenSize) const;
    // The local point (relative to the pivot) under a screen point; false when the rectangle's
    // plane cannot be reached (edge-on, behind the camera, not under a canvas).
    bool ScreenPointToLocal(const vec2& screenPoint, const vec2& screenSize, vec2& local) const;

    // The canvas this rectangle belongs to (the outermost one above it), or null.
    Canvas* RootCanvas() const;

    // --- layout internals, shared with the UI system
    // The anchors' reference point and the rectangle, inside a parent rectangle.
    vec2 AnchorReference(const UIRect& parent) const;
    UIRect RectInParent(const UIRect& parent) const;
    // Brings the object's local position in line with the anchored position for this reference
    // point, first taking over any move made through the transform since the last layout.
    void Reconcile(const vec2& reference);
    bool MovedSinceLayout() const;
};

// The rectangle an object spans in its own space, for a window size: a root canvas's area, a
// RectTransform's rectangle, or (for a plain object under a rectangle) its parent's rectangle.
UIRect FrameOf(const SceneObject& object, const vec2& screenSize);
// The matrix from an object's own space to screen pixels (screen-space canvases) or to world
// space (world-space canvases) for a window size, as the layout would place it; `canvas` receives
// the root canvas (null when there is none: the matrix is then the object's world matrix).
mat4 PlacementMatrix(const SceneObject& object, const vec2& screenSize, const Canvas** canvas);
// The local point of any object under a canvas (a canvas root without a RectTransform included)
// that lies under a screen point; false as for RectTransform::ScreenPointToLocal.
bool ScreenPointToLocal(const SceneObject& object, const vec2& screenPoint, const vec2& screenSize,
                        vec2& local);
// The screen corners of a rectangle given its matrix (pixels, or world space seen by `camera`).
ScreenQuad QuadOf(const UIRect& rect, const mat4& matrix, bool worldSpace, const Camera* camera,
                  const vec2& screenSize);
// The same with the camera's projection worked out once for many rectangles (null: screen space).
ScreenQuad QuadOf(const UIRect& rect, const mat4& matrix, const Camera::ScreenProjection* projection);

} // namespace engine
