#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class Camera;

enum class CanvasRenderMode { ScreenSpace, WorldSpace };

// The root of a user-interface tree. A screen-space canvas covers the window: it is laid out in
// canvas units of a portrait reference screen, 1080 x 1920, scaled with the window's height (so a
// landscape window is wider in canvas units and anchors keep every rectangle in its corner). A
// world-space canvas is a rectangle placed in the scene by its own transform and RectTransform.
//
// Only the outermost canvas of a tree is a root; a canvas nested under another one is laid out as
// a plain rectangle of its parent. Among canvases, higher sortOrder is drawn later (on top);
// world-space canvases are drawn with the scene, below every screen-space one.
class Canvas final : public Component {
public:
    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;

    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpace;
    int sortOrder = 0;
    // The camera that sees a world-space canvas; the main camera when not set.
    Ref<Camera> worldCamera;

    static void Describe(Fields<Canvas>& f);

    // Pixels per canvas unit of a screen-space canvas in a window of this size.
    static float ScaleFor(const vec2& screenSize);
    bool IsScreenSpace() const { return renderMode == CanvasRenderMode::ScreenSpace; }
    bool IsRoot() const;
    // The canvas's own rectangle (relative to its pivot), in canvas units.
    UIRect Frame(const vec2& screenSize) const;
    // A screen-space canvas's transform for a window size: centred, scaled to pixels.
    mat4 ScreenMatrix(const vec2& screenSize) const;
    // Puts a screen-space root canvas's object where ScreenMatrix says (the layout does this at
    // the start of every frame).
    void PlaceOnScreen(const vec2& screenSize);
    // The camera for a world-space canvas (its own, else the main camera), or null.
    Camera* ViewCamera() const;

protected:
    void OnActivate() override;
    void OnDeactivate() override;
};

} // namespace engine
