#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/CameraRegistry.h"
#include "engine/ui/RectTransform.h"

#include <cstdint>
#include <vector>

namespace engine {

class World;
class SceneObject;
class Canvas;
class Joystick;
class Button;
class PointerHandler;
class Component;
class Camera;
class Image;
class Text;
struct ComponentType;

// One rectangle of the user interface as laid out for the current window, in drawing order:
// what the front-end draws (the Image or Text on `object`) and what the pointer can hit.
struct UIElement {
    Ref<SceneObject> object;
    Ref<Canvas> canvas;
    mat4 matrix{1.0f}; // own space to screen pixels (screen-space canvas) or to world (world-space)
    UIRect rect;       // in own space, relative to the pivot
    ScreenQuad quad;   // on screen
    bool worldSpace = false;
    bool raycastTarget = false;
    bool clipped = false; // under a RectMask: only the part inside clipMin..clipMax shows
    vec2 clipMin{0.0f};
    vec2 clipMax{0.0f};
};

// The user interface's share of the frame: in step 1 it feeds the joysticks and turns the pointer
// into presses, drags and clicks; after step 10 it lays out every active canvas for the window size
// in world.input, so that what the frame moved is drawn in that frame.
// Screen points are pixels with the origin at the bottom left and y up; the window's pointer
// (origin top left) is converted on the way in.
class UISystem {
public:
    explicit UISystem(World& world);
    ~UISystem();
    UISystem(const UISystem&) = delete;
    UISystem& operator=(const UISystem&) = delete;

    void ProcessInput();

    // Lays out every active canvas now, for the current window size. Runs at the end of every
    // frame (and before the hit test of a press or a release); code that has just built rows and
    // wants to measure them may call it at any time.
    void UpdateLayout();

    // Scripted input: clicks the button on `object` as a player would, when it is active,
    // enabled, interactable and not on a disabled canvas. Answers whether the click was delivered.
    bool ClickButton(SceneObject& object);

    // The front-most object under a screen point that catches the pointer, from the last layout.
    SceneObject* HitTest(const vec2& screenPoint) const;
    // The last layout, back to front.
    const std::vector<UIElement>& Elements() const {
        if (quadsPending_ || targetsPending_) ResolvePending();
        return elements_;
    }
    // The rectangle of `object` in the last layout, or null when it was not laid out as an element.
    const UIElement* ElementOf(const SceneObject& object) const;

    // This frame's pointer in screen points.
    vec2 PointerPosition() const;

    static vec2 WindowToScreen(const vec2& windowPoint, const vec2& screenSize) {
        return vec2(windowPoint.x, screenSize.y - windowPoint.y);
    }
    static vec2 ScreenToWindow(const vec2& screenPoint, const vec2& screenSize) {
        return vec2(screenPoint.x, screenSize.y - screenPoint.y);
    }

    // Canvases and joysticks enter and leave as they activate and deactivate.
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    void AddJoystick(Joystick& joystick);
    void RemoveJoystick(Joystick& joystick);
    std::size_t CanvasCount() const;

    // The world's cameras, kept here because the layout of world-space canvases needs the main
    // camera every frame.
    CameraRegistry& Cameras() { return cameras_; }

private:
    struct Context;
    struct Parts;
    struct Press {
        bool active = false;
        bool dragging = false;
        Ref<Button> button;
        Ref<PointerHandler> handler;
        vec2 pressPosition{0.0f};
        vec2 lastPosition{0.0f};
    };

    // What the layout uses of an object, found in one pass over its components.
    Parts Gather(SceneObject& o) const;
    std::uint32_t RolesOf(Component& c) const;
    [[gnu::noinline]] std::uint32_t LearnRoles(Component& c) const; // a type met for the first time
    // Lays out the root canvas at `ordinal` in drawing order.
    // `projection`: the camera's, when worked out already for this layout.
    void LayoutCanvas(Canvas& canvas, std::size_t ordinal, const vec2& screenSize, const Camera* camera,
                      const Camera::ScreenProjection* projection);
    void Visit(SceneObject& o, std::uint32_t parent, bool parentChanged, const Context& ctx);
    struct LaidCanvas;
    // Lays out again a canvas whose hierarchy did not change since its last layout, from its
    // records; false when they no longer fit it (then nothing is lost: Visit compares anew).
    // With `checkTree`, only the components are known unchanged: each record's object must also
    // be active with the same active children, in the same order.
    bool Revisit(LaidCanvas& canvas, const Context& ctx, bool checkTree);
    void BeginPress(const vec2& p);
    void MovePress(const vec2& p);
    void EndPress(const vec2& p);

    // Projects the world-space quads the last layout left to be projected when first read, and
    // reads again whether the elements it kept catch the pointer.
    void ResolvePending() const;

    World& world_;
    std::vector<Ref<Canvas>> canvases_;
    std::vector<Ref<Joystick>> joysticks_;
    // The screen quads of world-space elements are projected when first read (the front-end, a
    // hit test), not by the layout: the camera follows the player, so the layout would project
    // every label again each frame, and a headless run never reads them. The layout keeps the
    // camera's projection of that layout for each canvas, so a late read sees what an eager
    // projection would have given, even when the camera moved since.
    mutable std::vector<UIElement> elements_;
    mutable std::vector<std::uint8_t> quadPending_;       // by element
    std::vector<std::uint32_t> elementCanvas_;            // by element: the ordinal of its root canvas
    mutable bool quadsPending_ = false;
    // Whether an element catches the pointer may depend on its Image's or Text's raycastTarget, a
    // plain field: an element kept by Revisit reads it again when the elements are next read.
    struct ElementTarget {
        Ref<Image> image; // the parts whose raycastTarget decides, unless `fixed`
        Ref<Text> text;
        bool fixed = false; // an enabled button or pointer handler: a target whatever they say
        bool pending = false;
    };
    mutable std::vector<ElementTarget> targets_; // by element
    mutable bool targetsPending_ = false;
    // Which of the layout's component kinds each component type is (a type's answer never
    // changes), so that the per-frame walk casts each component once per type, not per frame.
    // By the type's index, with the type to check it against: one load and a compare, and no
    // two types sharing a slot.
    struct RoleSlot {
        const ComponentType* type = nullptr;
        std::uint32_t roles = 0;
    };
    mutable std::vector<RoleSlot> roles_;
    std::vector<Canvas*> rootCanvases_; // the layout's scratch
    // The active root canvases in the order they came alive, as of `rootsVersion_`: which canvases
    // are active roots changes only with the hierarchy.
    std::vector<Canvas*> liveRoots_;
    std::uint64_t rootsVersion_ = ~std::uint64_t{0};

public:
    // What decides an object's rectangle and placement, besides its parent's: its local transform,
    // its RectTransform's fields, whether it clips.
    struct LaidInputs {
        vec3 localPosition{0.0f};
        quat localRotation = kIdentityRotation;
        vec3 localScale{1.0f};
        vec2 anchorMin{0.0f};
        vec2 anchorMax{0.0f};
        vec2 pivot{0.0f};
        vec2 sizeDelta{0.0f};
        vec2 anchoredPosition{0.0f};
        vec2 layoutAt{0.0f};
        std::uint32_t flags = 0;
    };
    static constexpr std::uint32_t kNoParent = ~0u;
    // One object as the last layout visited it, in the order of the walk: what it read and what it
    // computed. An object found at the same place of the walk, under the same parent record, with
    // the same inputs and an unchanged parent keeps what was computed: only what moved is re-laid.
    // What every frame compares is kept apart from what it computed (LaidPlace, at the same
    // index), so that the walk reads two cache lines per object rather than four.
    struct Laid {
        Ref<SceneObject> object; // held, so that its anchor cannot be reused by another object
        Ref<RectTransform> rect; // the one whose fields are in `inputs`, for Revisit
        std::uint32_t parent = kNoParent;
        bool hasQuad = false;
        std::uint8_t kind = 0; // what Revisit must do at this record besides comparing (kKind...)
        std::uint32_t end = 0; // where its subtree's records end
        LaidInputs inputs;
    };
    struct LaidPlace {
        UIRect frame;
        mat4 matrix{1.0f};
        ScreenQuad quad;
        // For laying out this record's subtree alone: its first element, and the clipping its
        // ancestors' masks give it.
        std::uint32_t element = 0;
        bool clipped = false;
        vec2 clipMin{0.0f};
        vec2 clipMax{0.0f};
    };
    // What decides a root canvas's placement on screen: the window, its parent's world matrix and,
    // for a world-space canvas, the camera that sees it.
    struct CanvasInputs {
        mat4 parentMatrix{1.0f};
        vec2 screenSize{0.0f};
        vec3 cameraPosition{0.0f};
        quat cameraRotation = kIdentityRotation;
        float fieldOfView = 0.0f;
        std::uint32_t worldSpace = 0;
    };

private:
    struct LaidCanvas {
        Ref<Canvas> canvas;
        Ref<Camera> camera;
        CanvasInputs inputs;
        // The camera's projection as of this layout (world space with a camera only).
        bool projects = false;
        Camera::ScreenProjection projection;
        // The world's hierarchy version this canvas was laid out at, and its records and elements:
        // with the same version, the same objects are found at the same records.
        std::uint64_t version = ~std::uint64_t{0};
        std::uint64_t componentVersion = ~std::uint64_t{0};
        std::uint32_t laidBegin = 0;
        std::uint32_t laidEnd = 0;
        std::uint32_t elementBegin = 0;
        std::uint32_t elementEnd = 0;
        // Quads projected by the layout itself (a world-space mask's): a camera move re-lays them.
        bool eagerWorldQuads = false;
    };
    static LaidInputs InputsOf(const SceneObject& o, const RectTransform* rect, bool masks);
    static bool SameInputs(const LaidInputs& last, const SceneObject& o, const RectTransform* rect, bool masks);
    std::vector<Laid> laid_;
    std::vector<LaidPlace> placed_; // by the index of laid_
    std::vector<LaidCanvas> laidCanvases_;
    std::size_t laidCount_ = 0;    // records written by the layout running now
    std::size_t elementCount_ = 0; // elements written by the layout running now
    std::uint64_t version_ = 0;    // the world's hierarchy version as the layout running now began
    std::uint64_t componentVersion_ = 0; // and its component version
    bool eagerWorldQuads_ = false; // the canvas being visited projects a world-space quad itself
    Press press_;
    CameraRegistry cameras_;
};

} // namespace engine
