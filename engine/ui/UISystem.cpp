#include "engine/ui/UISystem.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace engine {

struct UISystem::Context {
    vec2 screenSize;
    Canvas* canvas = nullptr;
    const Camera* camera = nullptr;
    // The canvas's ordinal in drawing order: where its camera's projection is kept.
    std::uint32_t ordinal = 0;
    // World space: the camera's projection for this layout, null without a camera.
    const Camera::ScreenProjection* projection = nullptr;
    const mat4* rootParentMatrix = nullptr; // the world matrix of the root canvas's parent
    bool worldSpace = false;
    // Only the camera that projects the canvas changed: what is laid out in the canvas's space
    // stands, and only the screen quads are projected again.
    bool reproject = false;
    bool clipped = false;
    vec2 clipMin{0.0f};
    vec2 clipMax{0.0f};

    // Where a rectangle of the canvas being laid out lies on the screen, as QuadOf places it.
    ScreenQuad Project(const UIRect& rect, const mat4& matrix) const {
        if (!worldSpace) return QuadOf(rect, matrix, nullptr);
        if (!projection) return {};
        return QuadOf(rect, matrix, projection);
    }
};

// Equal inputs lay out to equal rectangles. The walk compares every laid object in every frame,
// and nearly always finds the same bits: those are compared first, in words, without a branch
// each. Otherwise field by field as floats, so that a zero that changed its sign still counts
// as unchanged. (A NaN held unchanged is then kept, not laid out again to the same NaN.)
// The bits in which two values of one size differ, ORed over their words: 0 when they are the same.
template <class A, class B>
std::uint32_t DifferingBits(const A& now, const B& then) {
    static_assert(sizeof now == sizeof then && sizeof now % sizeof(std::uint32_t) == 0);
    constexpr std::size_t kWords = sizeof now / sizeof(std::uint32_t);
    std::uint32_t a[kWords];
    std::uint32_t b[kWords];
    std::memcpy(a, &now, sizeof a);
    std::memcpy(b, &then, sizeof b);
    std::uint32_t differ = 0;
    for (std::size_t k = 0; k < kWords; ++k)
        differ |= a[k] ^ b[k];
    return differ;
}

bool SameBits(const UISystem::LaidInputs& a, const UISystem::LaidInputs& b) {
    static_assert(sizeof(UISystem::LaidInputs) == 23 * sizeof(std::uint32_t),
                  "LaidInputs: 22 floats and the flags, no padding");
    return DifferingBits(a, b) == 0;
}

bool operator==(const UISystem::LaidInputs& a, const UISystem::LaidInputs& b) {
    if (SameBits(a, b)) return true;
    return a.localPosition == b.localPosition && a.localRotation == b.localRotation &&
           a.localScale == b.localScale && a.anchoredPosition == b.anchoredPosition &&
           a.sizeDelta == b.sizeDelta && a.anchorMin == b.anchorMin && a.anchorMax == b.anchorMax &&
           a.pivot == b.pivot && a.layoutAt == b.layoutAt && a.flags == b.flags;
}

bool operator==(const UISystem::CanvasInputs& a, const UISystem::CanvasInputs& b) {
    return a.parentMatrix == b.parentMatrix && a.screenSize == b.screenSize &&
           a.cameraPosition == b.cameraPosition && a.cameraRotation == b.cameraRotation &&
           a.fieldOfView == b.fieldOfView && a.worldSpace == b.worldSpace;
}

struct UISystem::Parts {
    RectTransform* rect = nullptr;
    VerticalLayoutGroup* group = nullptr;
    Slider* slider = nullptr;
    Image* image = nullptr;
    Text* text = nullptr;
    Button* button = nullptr;
    PointerHandler* handler = nullptr;
    RectMask* mask = nullptr;
};

namespace {

enum Role : std::uint32_t {
    kRoleRect = 1u << 0,
    kRoleGroup = 1u << 1,
    kRoleSlider = 1u << 2,
    kRoleImage = 1u << 3,
    kRoleText = 1u << 4,
    kRoleButton = 1u << 5,
    kRoleHandler = 1u << 6,
    kRoleMask = 1u << 7,
    kRoleKnown = 1u << 31,
};

// What Revisit does at a record besides comparing it, as Visit found the object.
enum Kind : std::uint8_t {
    kKindGroup = 1u << 0,       // an active group, arranged before the record is compared
    kKindSlider = 1u << 1,      // an active slider, whose visuals follow its value
    kKindElement = 1u << 2,     // drawn or catching the pointer: one element
    kKindProjectNow = 1u << 3,  // its element's quad is projected by the layout, not when read
};

// Whether an object's element catches the pointer, from its parts.
template <class P> bool CatchesPointer(const P& parts) {
    return (parts.image && parts.image->IsEnabled() && parts.image->raycastTarget) ||
           (parts.text && parts.text->IsEnabled() && parts.text->raycastTarget) ||
           (parts.button && parts.button->IsEnabled()) || (parts.handler && parts.handler->IsEnabled());
}

template <class T> void Take(T*& slot, Component* c, std::uint32_t roles, std::uint32_t role) {
    if ((roles & role) && !slot) slot = static_cast<T*>(c);
}

// The nearest component of type T on the object or its parents that is active and enabled.
template <class T> T* NearestLive(SceneObject* o) {
    for (; o; o = o->Parent())
        if (T* t = o->GetComponent<T>(); t && t->IsActiveAndEnabled()) return t;
    return nullptr;
}

template <class T> void Prune(std::vector<Ref<T>>& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<T>& r) { return !r; }), list.end());
}

template <class T> void AddOnce(std::vector<Ref<T>>& list, T& item) {
    for (const auto& r : list)
        if (r.Get() == &item) return;
    list.emplace_back(&item);
}

template <class T> void RemoveItem(std::vector<Ref<T>>& list, T& item) {
    list.erase(
        std::remove_if(list.begin(), list.end(), [&item](const Ref<T>& r) { return !r || r.Get() == &item; }),
        list.end());
}

} // namespace

UISystem::UISystem(World& world) : world_(world) {}
UISystem::~UISystem() = default;

void UISystem::AddCanvas(Canvas& canvas) {
    AddOnce(canvases_, canvas);
    rootsVersion_ = ~std::uint64_t{0};
}
void UISystem::RemoveCanvas(Canvas& canvas) {
    RemoveItem(canvases_, canvas);
    rootsVersion_ = ~std::uint64_t{0};
}
void UISystem::AddJoystick(Joystick& joystick) {
    AddOnce(joysticks_, joystick);
}
void UISystem::RemoveJoystick(Joystick& joystick) {
    RemoveItem(joysticks_, joystick);
}

std::size_t UISystem::CanvasCount() const {
    std::size_t n = 0;
    for (const auto& c : canvases_)
        if (c) ++n;
    return n;
}

// ---------------------------------------------------------------- layout

std::uint32_t UISystem::RolesOf(Component& c) const {
    const ComponentType* type = &c.Type();
    if (type->index < roles_.size() && roles_[type->index].type == type) [[likely]]
        return roles_[type->index].roles;
    return LearnRoles(c);
}

std::uint32_t UISystem::LearnRoles(Component& c) const {
    const ComponentType* type = &c.Type();
    std::uint32_t roles = kRoleKnown;
    if (dynamic_cast<RectTransform*>(&c)) roles |= kRoleRect;
    if (dynamic_cast<VerticalLayoutGroup*>(&c)) roles |= kRoleGroup;
    if (dynamic_cast<Slider*>(&c)) roles |= kRoleSlider;
    if (dynamic_cast<Image*>(&c)) roles |= kRoleImage;
    if (dynamic_cast<Text*>(&c)) roles |= kRoleText;
    if (dynamic_cast<Button*>(&c)) roles |= kRoleButton;
    if (dynamic_cast<PointerHandler*>(&c)) roles |= kRoleHandler;
    if (dynamic_cast<RectMask*>(&c)) roles |= kRoleMask;
    // Two types claiming one index (which the registry never gives) would only take turns.
    if (type->index >= roles_.size()) roles_.resize(type->index + 1);
    roles_[type->index] = {type, roles};
    return roles;
}

UISystem::Parts UISystem::Gather(SceneObject& o) const {
    Parts p;
    for (const auto& owned : o.Components()) {
        Component* c = owned.get();
        const std::uint32_t roles = RolesOf(*c);
        if (roles == kRoleKnown) continue;
        Take(p.rect, c, roles, kRoleRect);
        Take(p.group, c, roles, kRoleGroup);
        Take(p.slider, c, roles, kRoleSlider);
        Take(p.image, c, roles, kRoleImage);
        Take(p.text, c, roles, kRoleText);
        Take(p.button, c, roles, kRoleButton);
        Take(p.handler, c, roles, kRoleHandler);
        Take(p.mask, c, roles, kRoleMask);
    }
    return p;
}

UISystem::LaidInputs UISystem::InputsOf(const SceneObject& o, const RectTransform* rect, bool masks) {
    LaidInputs in;
    in.localPosition = o.LocalPosition();
    in.localRotation = o.LocalRotation();
    in.localScale = o.LocalScale();
    if (rect) {
        in.anchorMin = rect->anchorMin;
        in.anchorMax = rect->anchorMax;
        in.pivot = rect->pivot;
        in.sizeDelta = rect->sizeDelta;
        in.anchoredPosition = rect->anchoredPosition;
        in.layoutAt = rect->layoutState.at;
        in.flags = 1u | (rect->layoutState.done ? 2u : 0u);
    }
    if (masks) in.flags |= 4u;
    return in;
}

// Whether an object's inputs are those of its last layout: by their bits, read in place from the
// object and its RectTransform (a copy of them assembled first and then read back in words stalls
// on every word), then, when some bits differ, as floats.
bool UISystem::SameInputs(const LaidInputs& last, const SceneObject& o, const RectTransform* rect, bool masks) {
    const auto bits = [](const auto& now, const auto& then) { return DifferingBits(now, then); };
    std::uint32_t flags = masks ? 4u : 0u;
    std::uint32_t differ = bits(o.LocalPosition(), last.localPosition) | bits(o.LocalRotation(), last.localRotation) |
                           bits(o.LocalScale(), last.localScale);
    if (rect) {
        flags |= 1u | (rect->layoutState.done ? 2u : 0u);
        differ |= bits(rect->anchorMin, last.anchorMin) | bits(rect->anchorMax, last.anchorMax) |
                  bits(rect->pivot, last.pivot) | bits(rect->sizeDelta, last.sizeDelta) |
                  bits(rect->anchoredPosition, last.anchoredPosition) | bits(rect->layoutState.at, last.layoutAt);
    } else {
        const vec2 zero(0.0f);
        differ |= bits(zero, last.anchorMin) | bits(zero, last.anchorMax) | bits(zero, last.pivot) |
                  bits(zero, last.sizeDelta) | bits(zero, last.anchoredPosition) | bits(zero, last.layoutAt);
    }
    differ |= flags ^ last.flags;
    if (differ == 0) return true;
    return last == InputsOf(o, rect, masks);
}

void UISystem::UpdateLayout() {
    const vec2 screen = world_.input.screenSize;
    laidCount_ = 0;
    elementCount_ = 0;
    version_ = world_.HierarchyVersion();
    componentVersion_ = world_.ComponentVersion();
    if (rootsVersion_ != version_) {
        // A canvas enters and leaves the list as it activates and deactivates, which moves the
        // version; between such changes the active roots are the same.
        Prune(canvases_);
        liveRoots_.clear(); // kept from frame to frame: an idle frame allocates nothing
        for (const auto& ref : canvases_)
            if (Canvas* c = ref.Get(); c && c->IsActiveAndEnabled() && c->IsRoot()) liveRoots_.push_back(c);
        rootsVersion_ = version_;
    }
    std::vector<Canvas*>& roots = rootCanvases_;
    roots.assign(liveRoots_.begin(), liveRoots_.end());
    // World-space canvases are drawn with the scene, under every screen-space one; within each
    // kind, by sort order, then in the order the canvases came alive. An insertion sort: stable,
    // without the buffer std::stable_sort takes, and quick on a handful of canvases mostly in order.
    const auto before = [](const Canvas* a, const Canvas* b) {
        if (a->IsScreenSpace() != b->IsScreenSpace()) return !a->IsScreenSpace();
        return a->sortOrder < b->sortOrder;
    };
    for (std::size_t i = 1; i < roots.size(); ++i) {
        Canvas* c = roots[i];
        std::size_t j = i;
        for (; j > 0 && before(c, roots[j - 1]); --j)
            roots[j] = roots[j - 1];
        roots[j] = c;
    }
    // The main camera is looked up once per layout, and only if a world-space canvas needs it:
    // scenes carry many small world-space labels.
    const Camera* mainCamera = nullptr;
    bool mainLooked = false;
    // The main camera's projection, worked out once for every canvas it sees.
    Camera::ScreenProjection mainProjection;
    if (laidCanvases_.size() < roots.size()) laidCanvases_.resize(roots.size());
    // Laying out moves objects but never adds, removes or activates any, so the canvas list is
    // stable through this loop.
    for (std::size_t i = 0; i < roots.size(); ++i) {
        Canvas* c = roots[i];
        const Camera* camera = nullptr;
        const Camera::ScreenProjection* projection = nullptr;
        if (!c->IsScreenSpace()) {
            camera = c->worldCamera.Get();
            if (!camera) {
                if (!mainLooked) {
                    mainCamera = Camera::Main(world_);
                    if (mainCamera) mainProjection = mainCamera->ProjectionFor(screen);
                }
                mainLooked = true;
                camera = mainCamera;
                projection = &mainProjection;
            }
        }
        LayoutCanvas(*c, i, screen, camera, projection);
    }
    // What the last layout had past the end of this one is gone (an object deactivated, a canvas
    // closed); shrinking keeps the storage, so that an idle frame allocates nothing.
    laid_.resize(laidCount_);
    placed_.resize(laidCount_);
    elements_.resize(elementCount_);
    quadPending_.resize(elementCount_);
    targets_.resize(elementCount_);
    elementCanvas_.resize(elementCount_);
    laidCanvases_.resize(roots.size());
}

void UISystem::ResolvePending() const {
    if (quadsPending_) {
        quadsPending_ = false;
        for (std::size_t i = 0; i < elements_.size(); ++i) {
            if (!quadPending_[i]) continue;
            quadPending_[i] = 0;
            UIElement& e = elements_[i];
            const LaidCanvas& canvas = laidCanvases_[elementCanvas_[i]];
            e.quad = canvas.projects ? QuadOf(e.rect, e.matrix, &canvas.projection) : ScreenQuad{};
        }
    }
    if (targetsPending_) {
        targetsPending_ = false;
        for (std::size_t i = 0; i < elements_.size(); ++i) {
            ElementTarget& t = targets_[i];
            if (!t.pending) continue;
            t.pending = false;
            // The parts are those the layout found: a change of the hierarchy (a component added,
            // removed, enabled) would have had the whole canvas visited.
            const Image* image = t.image.Get();
            const Text* text = t.text.Get();
            elements_[i].raycastTarget = t.fixed || (image && image->IsEnabled() && image->raycastTarget) ||
                                         (text && text->IsEnabled() && text->raycastTarget);
        }
    }
}

void UISystem::LayoutCanvas(Canvas& canvas, std::size_t ordinal, const vec2& screenSize, const Camera* camera,
                            const Camera::ScreenProjection* projection) {
    if (canvas.IsScreenSpace()) canvas.PlaceOnScreen(screenSize);
    Context ctx;
    ctx.screenSize = screenSize;
    ctx.canvas = &canvas;
    ctx.worldSpace = !canvas.IsScreenSpace();
    ctx.camera = camera;
    ctx.ordinal = static_cast<std::uint32_t>(ordinal);
    SceneObject& o = canvas.Owner();
    const SceneObject* parent = o.Parent();
    const mat4 parentMatrix = parent ? parent->LocalToWorld() : mat4(1.0f);
    ctx.rootParentMatrix = &parentMatrix;

    // Everything under the canvas is re-laid when the window, the canvas's place in the scene or
    // the camera that projects it changed since the last layout.
    CanvasInputs in;
    in.parentMatrix = parentMatrix;
    in.screenSize = screenSize;
    in.worldSpace = ctx.worldSpace ? 1u : 0u;
    if (ctx.worldSpace && camera) {
        in.cameraPosition = camera->Owner().Position();
        in.cameraRotation = camera->Owner().Rotation();
        in.fieldOfView = camera->fieldOfView;
    }
    LaidCanvas& laid = laidCanvases_[ordinal];
    const bool cameraChanged = laid.camera.GetAnchor() != (camera ? camera->GetAnchor() : nullptr) ||
                               laid.inputs.cameraPosition != in.cameraPosition ||
                               laid.inputs.cameraRotation != in.cameraRotation ||
                               laid.inputs.fieldOfView != in.fieldOfView;
    // The camera follows the player, so in play a world-space canvas sees it move nearly every
    // frame; its labels stay where they are in the scene.
    const bool placed = laid.canvas.GetAnchor() == canvas.GetAnchor() && laid.inputs.parentMatrix == in.parentMatrix &&
                        laid.inputs.screenSize == in.screenSize && laid.inputs.worldSpace == in.worldSpace;
    const bool changed = !placed || cameraChanged;
    ctx.reproject = placed && cameraChanged;
    if (changed) {
        if (laid.canvas.GetAnchor() != canvas.GetAnchor()) laid.canvas = Ref<Canvas>(&canvas);
        if (laid.camera.GetAnchor() != (camera ? camera->GetAnchor() : nullptr)) laid.camera = Ref<Camera>(camera);
        laid.inputs = in;
    }
    // Kept with the layout: the quads it leaves unprojected are projected with it when read.
    laid.projects = ctx.worldSpace && camera;
    if (laid.projects && changed) laid.projection = projection ? *projection : camera->ProjectionFor(screenSize);
    if (laid.projects) ctx.projection = &laid.projection;
    // The same hierarchy as at the last layout, found at the same records (the canvases before
    // this one laid out the same numbers): only what moved or was changed in its fields is laid
    // out again. A camera move re-lays nothing in the canvas's space; only quads the layout
    // projects itself (a world-space mask's) would need the walk.
    // When objects were activated, moved among parents or reordered somewhere in the world but no
    // component changed, the records still serve once the objects they name are found active
    // with the same active children: the busy floor creates, moves and switches objects in about
    // one frame in eight, nearly always elsewhere.
    const bool sameComponents = laid.componentVersion == componentVersion_;
    const bool fits = (laid.version == version_ || sameComponents) && placed && laid.laidBegin == laidCount_ &&
                      laid.elementBegin == elementCount_ && laid.laidEnd <= laid_.size() &&
                      laid.elementEnd <= elements_.size() && !(cameraChanged && laid.eagerWorldQuads);
    if (fits && Revisit(laid, ctx, laid.version != version_)) {
        laid.version = version_;
        laid.componentVersion = componentVersion_;
        return;
    }
    laidCount_ = laid.laidBegin = static_cast<std::uint32_t>(laidCount_);
    elementCount_ = laid.elementBegin = static_cast<std::uint32_t>(elementCount_);
    eagerWorldQuads_ = false;
    Visit(o, kNoParent, !placed, ctx);
    laid.laidEnd = static_cast<std::uint32_t>(laidCount_);
    laid.elementEnd = static_cast<std::uint32_t>(elementCount_);
    laid.eagerWorldQuads = eagerWorldQuads_;
    laid.version = version_;
    laid.componentVersion = componentVersion_;
}

bool UISystem::Revisit(LaidCanvas& canvas, const Context& ctx, bool checkTree) {
    // Equal fields of a RectTransform as the inputs of its last layout hold them: by their bits
    // first, read straight from the component (the walk nearly always finds them equal), then as
    // floats, as Visit compares them.
    const auto sameRect = [](const LaidInputs& in, const RectTransform& rt) {
        static_assert(sizeof(vec2) == 2 * sizeof(std::uint32_t));
        const vec2* now[] = {&rt.anchorMin, &rt.anchorMax, &rt.pivot, &rt.sizeDelta, &rt.anchoredPosition,
                             &rt.layoutState.at};
        const vec2* then[] = {&in.anchorMin, &in.anchorMax, &in.pivot, &in.sizeDelta, &in.anchoredPosition,
                              &in.layoutAt};
        std::uint32_t differ = ((in.flags >> 1) & 1u) ^ (rt.layoutState.done ? 1u : 0u);
        for (std::size_t k = 0; k < 6; ++k) {
            std::uint32_t a[2];
            std::uint32_t b[2];
            std::memcpy(a, now[k], sizeof a);
            std::memcpy(b, then[k], sizeof b);
            differ |= (a[0] ^ b[0]) | (a[1] ^ b[1]);
        }
        if (differ == 0) return true;
        if (((in.flags >> 1) & 1u) != (rt.layoutState.done ? 1u : 0u)) return false;
        for (std::size_t k = 0; k < 6; ++k)
            if (*now[k] != *then[k]) return false;
        return true;
    };
    // The objects and rectangles of the records ahead are asked for a few records early: their
    // anchors first, then, once those have come, what they point at.
    constexpr std::uint32_t kAnchorsAhead = 8;
    constexpr std::uint32_t kTargetsAhead = 4;
    const auto prefetchAnchors = [this](std::uint32_t at) {
        const Laid& r = laid_[at];
        __builtin_prefetch(r.object.GetAnchor());
        __builtin_prefetch(r.rect.GetAnchor());
    };
    const auto prefetchTargets = [this](std::uint32_t at) {
        const Laid& r = laid_[at];
        if (const Anchor* a = r.object.GetAnchor()) __builtin_prefetch(a->target);
        if (const Anchor* a = r.rect.GetAnchor()) {
            __builtin_prefetch(a->target);
            __builtin_prefetch(reinterpret_cast<const char*>(a->target) + 64);
        }
    };
    const std::uint32_t end = canvas.laidEnd;
    std::uint32_t i = canvas.laidBegin;
    std::uint32_t element = canvas.elementBegin;
    for (std::uint32_t k = i; k < end && k < i + kAnchorsAhead; ++k)
        prefetchAnchors(k);
    while (i < end) {
        if (i + kAnchorsAhead < end) prefetchAnchors(i + kAnchorsAhead);
        if (i + kTargetsAhead < end) prefetchTargets(i + kTargetsAhead);
        Laid& record = laid_[i];
        SceneObject* o = record.object.Get();
        if (!o) return false;
        if (checkTree) {
            // The subtree's records are laid out parents first: the active children, in order,
            // must be the records that follow, each heading its own subtree.
            if (!o->ActiveInHierarchy() || record.end > end) return false;
            std::uint32_t next = i + 1;
            for (const SceneObject* child : o->Children()) {
                if (!child->ActiveInHierarchy()) continue;
                if (next >= record.end || laid_[next].object.GetAnchor() != child->GetAnchor() ||
                    laid_[next].parent != i)
                    return false;
                next = laid_[next].end;
            }
            if (next != record.end) return false;
        }
        if (record.kind & kKindGroup) {
            // As Visit does: the rows' anchors and places are the group's to set before they are read.
            if (VerticalLayoutGroup* group = Gather(*o).group)
                group->Arrange(record.parent == kNoParent ? UIRect{} : placed_[record.parent].frame);
        }
        // The move mark covers the local transform (and every ancestor's); the rest of the
        // inputs are the RectTransform's fields, which anyone may write.
        bool changed = o->TakeMoved(SceneObject::MoveMark::Layout) != nullptr;
        if (!changed && record.rect.IsAssigned()) {
            const RectTransform* rt = record.rect.Get();
            changed = !rt || !sameRect(record.inputs, *rt);
        }
        if (changed) {
            // This subtree alone, in its place: Visit compares each record of it and re-lays what
            // differs. It must end where it ended before, or the records after it are not theirs.
            const LaidPlace& place = placed_[i];
            const std::uint32_t subtreeEnd = record.end;
            const std::uint32_t nextElement = subtreeEnd < end ? placed_[subtreeEnd].element : canvas.elementEnd;
            laidCount_ = i;
            elementCount_ = place.element;
            Context inner = ctx;
            inner.clipped = place.clipped;
            inner.clipMin = place.clipMin;
            inner.clipMax = place.clipMax;
            eagerWorldQuads_ = canvas.eagerWorldQuads;
            Visit(*o, record.parent, false, inner);
            canvas.eagerWorldQuads = eagerWorldQuads_;
            if (laidCount_ != subtreeEnd || elementCount_ != nextElement) return false;
            i = subtreeEnd;
            element = nextElement;
            continue;
        }
        if (record.kind & kKindSlider) {
            if (Slider* slider = Gather(*o).slider) slider->UpdateVisuals();
        }
        if (record.kind & kKindElement) {
            if (ElementTarget& t = targets_[element]; !t.fixed) {
                t.pending = true;
                targetsPending_ = true;
            }
            if (ctx.reproject && !(record.kind & kKindProjectNow)) {
                quadPending_[element] = 1;
                quadsPending_ = true;
            }
            ++element;
        }
        ++i;
    }
    laidCount_ = end;
    elementCount_ = canvas.elementEnd;
    return element == canvas.elementEnd;
}

void UISystem::Visit(SceneObject& o, std::uint32_t parent, bool parentChanged, const Context& ctx) {
    const Parts parts = Gather(o);
    const bool root = parent == kNoParent;
    const UIRect parentFrame = root ? UIRect{} : placed_[parent].frame;
    // A group sizes itself and sets its rows' anchors before anything below it is measured; it
    // writes the same values when nothing changed, which the comparison below then sees.
    if (!root && parts.group && parts.group->IsActiveAndEnabled()) parts.group->Arrange(parentFrame);

    const Image* image = parts.image;
    const Text* text = parts.text;
    const bool drawn = (image && image->IsEnabled()) || (text && text->IsEnabled());
    const bool target = CatchesPointer(parts);
    const bool masks = parts.mask && parts.mask->IsEnabled();
    const bool needsQuad = drawn || target || masks;
    // A world-space quad is projected when read, but a mask's now: what it clips depends on it.
    const bool projectNow = needsQuad && (!ctx.worldSpace || masks);
    RectTransform* rt = root ? nullptr : parts.rect;

    const auto index = static_cast<std::uint32_t>(laidCount_++);
    bool changed = parentChanged || index >= laid_.size();
    if (!changed) {
        const Laid& last = laid_[index];
        // The records ahead are read next, after this object's components: ask for them now.
        if (index + 2 < laid_.size()) {
            __builtin_prefetch(&laid_[index + 2]);
            __builtin_prefetch(reinterpret_cast<const char*>(&laid_[index + 2]) + 64);
        }
        changed = last.object.GetAnchor() != o.GetAnchor() || last.parent != parent ||
                  (needsQuad && !last.hasQuad) || !SameInputs(last.inputs, o, parts.rect, masks);
    }
    if (changed) {
        UIRect frame;
        if (root) {
            frame = ctx.canvas->Frame(ctx.screenSize);
        } else if (rt) {
            rt->Reconcile(rt->AnchorReference(parentFrame));
            frame = rt->RectInParent(parentFrame);
        } else {
            const vec2 local = vec2(o.LocalPosition());
            frame = {parentFrame.min - local, parentFrame.max - local};
        }
        const mat4 matrix = (root ? *ctx.rootParentMatrix : placed_[parent].matrix) *
                            TRS(o.LocalPosition(), o.LocalRotation(), o.LocalScale());
        ScreenQuad quad;
        if (projectNow) quad = ctx.Project(frame, matrix);
        if (index == laid_.size()) {
            laid_.emplace_back();
            placed_.emplace_back();
        }
        Laid& laid = laid_[index];
        LaidPlace& place = placed_[index];
        if (laid.object.GetAnchor() != o.GetAnchor()) laid.object = Ref<SceneObject>(&o);
        if (laid.rect.GetAnchor() != (parts.rect ? parts.rect->GetAnchor() : nullptr))
            laid.rect = Ref<RectTransform>(parts.rect);
        laid.parent = parent;
        laid.hasQuad = needsQuad;
        // Taken after the reconciliation: what the next layout must find to know nothing moved.
        laid.inputs = InputsOf(o, parts.rect, masks);
        place.frame = frame;
        place.matrix = matrix;
        place.quad = quad;
    } else if (ctx.reproject && projectNow) {
        // Unchanged in the canvas's space: the same frame and matrix as laid, seen from elsewhere.
        LaidPlace& place = placed_[index];
        place.quad = ctx.Project(place.frame, place.matrix);
    }
    // What moves this object from here on is news to the next layout; what moved it before is
    // in what was just compared or computed.
    o.TakeMoved(SceneObject::MoveMark::Layout);
    const bool slides = parts.slider && parts.slider->IsActiveAndEnabled();
    if (slides) parts.slider->UpdateVisuals();
    {
        Laid& laid = laid_[index];
        LaidPlace& place = placed_[index];
        laid.kind = static_cast<std::uint8_t>(((!root && parts.group && parts.group->IsActiveAndEnabled()) ? kKindGroup : 0) |
                                              (slides ? kKindSlider : 0) | ((drawn || target) ? kKindElement : 0) |
                                              (projectNow ? kKindProjectNow : 0));
        place.element = static_cast<std::uint32_t>(elementCount_);
        place.clipped = ctx.clipped;
        place.clipMin = ctx.clipMin;
        place.clipMax = ctx.clipMax;
    }
    if (ctx.worldSpace && projectNow) eagerWorldQuads_ = true;

    if (drawn || target) {
        if (elementCount_ == elements_.size()) {
            elements_.emplace_back();
            quadPending_.push_back(0);
            targets_.emplace_back();
            elementCanvas_.push_back(0);
        }
        const std::size_t at = elementCount_++;
        UIElement& e = elements_[at];
        elementCanvas_[at] = ctx.ordinal;
        // An element found in its place from the last layout holds what this record computed then.
        const bool kept = !changed && e.object.GetAnchor() == o.GetAnchor() &&
                          e.canvas.GetAnchor() == ctx.canvas->GetAnchor();
        if (!kept) {
            const LaidPlace& place = placed_[index];
            if (e.object.GetAnchor() != o.GetAnchor()) e.object = Ref<SceneObject>(&o);
            if (e.canvas.GetAnchor() != ctx.canvas->GetAnchor()) e.canvas = Ref<Canvas>(ctx.canvas);
            e.matrix = place.matrix;
            e.rect = place.frame;
            if (projectNow) e.quad = place.quad;
        } else if (ctx.reproject && projectNow) {
            e.quad = placed_[index].quad;
        }
        // An element left to be projected stays so until read, through layouts that keep it.
        if (!projectNow && (!kept || ctx.reproject)) {
            quadPending_[at] = 1;
            quadsPending_ = true;
        } else if (projectNow) {
            quadPending_[at] = 0;
        }
        e.worldSpace = ctx.worldSpace;
        e.raycastTarget = target;
        ElementTarget& t = targets_[at];
        t.pending = false;
        t.fixed = (parts.button && parts.button->IsEnabled()) || (parts.handler && parts.handler->IsEnabled());
        if (t.image.GetAnchor() != (image ? image->GetAnchor() : nullptr)) t.image = Ref<Image>(image);
        if (t.text.GetAnchor() != (text ? text->GetAnchor() : nullptr)) t.text = Ref<Text>(text);
        e.clipped = ctx.clipped;
        e.clipMin = ctx.clipMin;
        e.clipMax = ctx.clipMax;
    }

    laid_[index].end = index + 1;
    const auto& children = o.Children();
    if (children.empty()) return;
    Context inner = ctx;
    if (masks) {
        const ScreenQuad& quad = placed_[index].quad;
        inner.clipMin = ctx.clipped ? glm::max(ctx.clipMin, quad.min) : quad.min;
        inner.clipMax = ctx.clipped ? glm::min(ctx.clipMax, quad.max) : quad.max;
        inner.clipped = true;
    }
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i]->ActiveInHierarchy()) Visit(*children[i], index, changed, inner);
    laid_[index].end = static_cast<std::uint32_t>(laidCount_);
}

const UIElement* UISystem::ElementOf(const SceneObject& object) const {
    if (quadsPending_ || targetsPending_) ResolvePending();
    for (const auto& e : elements_)
        if (e.object.Get() == &object) return &e;
    return nullptr;
}

SceneObject* UISystem::HitTest(const vec2& p) const {
    if (quadsPending_ || targetsPending_) ResolvePending();
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        if (!it->raycastTarget || !it->quad.Contains(p)) continue;
        if (it->clipped &&
            (p.x < it->clipMin.x || p.y < it->clipMin.y || p.x > it->clipMax.x || p.y > it->clipMax.y))
            continue;
        if (SceneObject* o = it->object.Get()) return o;
    }
    return nullptr;
}

// ---------------------------------------------------------------- input

vec2 UISystem::PointerPosition() const {
    return WindowToScreen(world_.input.pointer.position, world_.input.screenSize);
}

void UISystem::ProcessInput() {
    const InputState& in = world_.input;
    // Before the layout, which then places each joystick's knob with the rest.
    Prune(joysticks_);
    for (const auto& j : joysticks_)
        if (Joystick* js = j.Get()) js->SetInput(in.joystick);

    // The pointer meets what was drawn: the layout made at the end of the last frame. A press or a
    // release lays out afresh first, which gives the same picture in a running game and also takes
    // in what code changed between frames (tests, tools).
    if (in.pointer.pressed || in.pointer.released) UpdateLayout();
    const vec2 p = WindowToScreen(in.pointer.position, in.screenSize);
    if (in.pointer.pressed)
        BeginPress(p);
    else if (press_.active && in.pointer.down)
        MovePress(p);
    if (in.pointer.released && press_.active) EndPress(p);
}

void UISystem::BeginPress(const vec2& p) {
    press_ = Press{};
    press_.active = true;
    press_.pressPosition = p;
    press_.lastPosition = p;
    SceneObject* hit = HitTest(p);
    if (!hit) return;
    // A button that cannot be clicked still takes the press: it is in front, so nothing behind
    // it gets the click.
    if (Button* b = NearestLive<Button>(hit); b && b->interactable) press_.button = Ref<Button>(b);
    if (PointerHandler* h = NearestLive<PointerHandler>(hit)) {
        press_.handler = Ref<PointerHandler>(h);
        h->OnPointerDown({p, p, vec2(0.0f)});
    }
}

void UISystem::MovePress(const vec2& p) {
    if (p == press_.lastPosition) return;
    if (!press_.dragging && glm::length(p - press_.pressPosition) >= PointerHandler::kDragThreshold) {
        press_.dragging = true;
        // A drag taken over by something other than the pressed button (a scroll view around its
        // rows) is no longer a click.
        PointerHandler* h = press_.handler.Get();
        Button* b = press_.button.Get();
        if (h && b && &h->Owner() != &b->Owner()) press_.button.Reset();
    }
    if (!press_.dragging) return;
    const vec2 delta = p - press_.lastPosition;
    press_.lastPosition = p;
    if (PointerHandler* h = press_.handler.Get(); h && h->IsActiveAndEnabled())
        h->OnDrag({p, press_.pressPosition, delta});
}

void UISystem::EndPress(const vec2& p) {
    MovePress(p);
    const Press press = press_;
    press_ = Press{};
    if (PointerHandler* h = press.handler.Get(); h && h->IsActiveAndEnabled())
        h->OnPointerUp({p, press.pressPosition, p - press.lastPosition});
    Button* pressed = press.button.Get();
    if (!pressed) return;
    // The handler may have changed the interface: hit-test a fresh layout.
    if (press.handler) UpdateLayout();
    SceneObject* hit = HitTest(p);
    Button* released = hit ? NearestLive<Button>(hit) : nullptr;
    if (released == pressed && pressed->CanBeClicked()) pressed->Click();
}

bool UISystem::ClickButton(SceneObject& object) {
    Button* b = object.GetComponent<Button>();
    if (!b || !b->CanBeClicked()) return false;
    for (SceneObject* o = &object; o; o = o->Parent())
        if (const Canvas* c = o->GetComponent<Canvas>(); c && !c->IsEnabled()) return false;
    b->Click();
    return true;
}

} // namespace engine
