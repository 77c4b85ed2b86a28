/*
 * Draws the interface of a world into a 2D batch. Paint first finds where each visible element
 * lies on the screen and gathers two sets of rectangles, those of world-space canvases (labels)
 * and those of the heads-up display; PlaceLabels then shifts or hides the labels so that they stay
 * clear, and only after that are images and text painted with the chosen shifts. Every shape goes
 * through a UiMapping from canvas units to screen pixels. The gathered lists and the text block
 * are members refilled on use, so painting is not reentrant.
 */
#include "platform/sdl/gles/UiPainter.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "platform/sdl/gles/Font.h"
#include "platform/sdl/gles/FontLibrary.h"
#include "platform/sdl/gles/ParticleSimulator.h"

#include <algorithm>
#include <cmath>

namespace platform {

using engine::mat4;
using engine::UIRect;
using engine::vec2;
using engine::vec3;
using engine::vec4;

namespace {

constexpr float kPi = 3.14159265358979f;
// The edge of a glyph in its distance field; a little below the middle makes the bold face read
// heavier at small sizes, which is what phone UIs want.
constexpr float kGlyphEdge = 0.47f;
// Lower than kGlyphEdge, so it takes in more of the distance field and the shadow reaches out
// beyond the glyph.
constexpr float kShadowEdge = 0.34f;

// Unity-like button tints: pressed and not interactable.
constexpr vec4 kPressedTint(0.78f, 0.78f, 0.78f, 1.0f);
constexpr vec4 kDisabledTint(0.78f, 0.78f, 0.78f, 0.5f);

// The weights add up to 1, so white gives 1 and black 0; alpha plays no part.
float Luminance(const vec4& c) {
    return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
}

// The walk starts at the object itself and goes to the top of the hierarchy, so a disabled canvas
// hides what is below it even when a nearer canvas is enabled.
bool UnderDisabledCanvas(const engine::SceneObject& o) {
    for (const engine::SceneObject* p = &o; p; p = p->Parent())
        if (const auto* c = p->GetComponent<engine::Canvas>(); c && !c->IsEnabled()) return true;
    return false;
}

// The direction is stretched until its larger component is 1, which puts it on the edge of a
// square from -1 to 1, and then scaled by the half size. At 45 degrees this gives (1, 1), the
// rectangle's corner whatever its proportions; FillPolygon relies on that.
vec2 RimPoint(const UIRect& rect, float angle) {
    const vec2 d(std::cos(angle), std::sin(angle));
    const float t = 1.0f / std::max(std::fabs(d.x), std::fabs(d.y));
    return rect.Center() + d * t * (rect.Size() * 0.5f);
}

} // namespace

// Returns false, with `screen` untouched, for a point at or behind the camera, where dividing by w
// would be meaningless. A screen-space matrix already yields pixels, so neither the projection nor
// `shift` applies to it.
bool UiMapping::Map(const vec2& local, vec2& screen) const {
    const vec4 p = matrix * vec4(local, 0.0f, 1.0f);
    if (!worldSpace) {
        screen = vec2(p);
        return true;
    }
    const vec4 clip = viewProjection * p;
    if (clip.w <= 1e-5f) return false;
    const vec2 ndc = vec2(clip) / clip.w;
    // Normalised coordinates run from -1 to 1: on a 1000 by 500 screen, (0, 0) lands at (500, 250)
    // before the shift.
    screen = (ndc + vec2(1.0f)) * 0.5f * screenSize + shift;
    return true;
}

// Measures how far one canvas unit along x and along y reaches on the screen and averages the two.
// Under perspective the value holds only near `around`. The lower limit keeps the scale above
// zero, and 1 stands in when a point cannot be mapped.
float UiMapping::PixelsPerUnit(const vec2& around) const {
    vec2 a;
    vec2 b;
    vec2 c;
    if (!Map(around, a) || !Map(around + vec2(1.0f, 0.0f), b) || !Map(around + vec2(0.0f, 1.0f), c))
        return 1.0f;
    return std::max(1e-4f, 0.5f * (glm::length(b - a) + glm::length(c - a)));
}

// A quad comes back as bottom left, top left, top right, bottom right, the order in which
// PaintShape hands it to AddQuad. A partial radial fill sets isFan and returns the centre first,
// then the rim points in sweep order. An empty result means there is nothing to draw.
std::vector<vec2> FillPolygon(const UIRect& rect, int fillMethod, float amount, int origin, bool clockwise,
                              bool& isFan) {
    isFan = false;
    amount = std::clamp(amount, 0.0f, 1.0f);
    const auto method = static_cast<engine::FillMethod>(fillMethod);
    if (method != engine::FillMethod::None && amount <= 0.0f) return {};
    UIRect r = rect;
    const vec2 size = rect.Size();
    switch (method) {
    case engine::FillMethod::None: break;
    case engine::FillMethod::Horizontal:
        // For a rectangle from x = 0 to 200 and an amount of 0.25, origin 1 keeps 150 to 200 and
        // any other origin keeps 0 to 50.
        if (origin == 1)
            r.min.x = r.max.x - size.x * amount;
        else
            r.max.x = r.min.x + size.x * amount;
        break;
    case engine::FillMethod::Vertical:
        if (origin == 1)
            r.min.y = r.max.y - size.y * amount;
        else
            r.max.y = r.min.y + size.y * amount;
        break;
    case engine::FillMethod::Radial: {
        // A complete turn is simply the whole rectangle, so it leaves as a quad.
        if (amount >= 1.0f) break;
        isFan = true;
        // Start direction: bottom, right, top, left; clockwise as the player sees it (y up),
        // which is the negative sense of angles.
        const float starts[4] = {-0.5f * kPi, 0.0f, 0.5f * kPi, kPi};
        const float start = starts[std::clamp(origin, 0, 3)];
        const float sweep = amount * 2.0f * kPi * (clockwise ? -1.0f : 1.0f);
        std::vector<vec2> out{rect.Center(), RimPoint(rect, start)};
        // The rim is straight between corners: the corners passed on the way are all it needs.
        const float step = 0.5f * kPi;
        // RimPoint maps 45 degrees and each further 90 to a corner, so those are the angles looked
        // for.
        const float firstCorner = 0.25f * kPi;
        const float from = std::min(start, start + sweep);
        const float to = std::max(start, start + sweep);
        std::vector<float> corners;
        // Starts a step early and filters strictly, since both ends of the sweep are added
        // separately. Half a turn clockwise from the top spans -90 to 90 degrees and finds -45 and
        // 45; reversed, the fan runs top, top right, bottom right, bottom.
        for (float k = std::floor((from - firstCorner) / step) - 1.0f; firstCorner + k * step < to;
             k += 1.0f) {
            const float a = firstCorner + k * step;
            if (a > from && a < to) corners.push_back(a);
        }
        // The angles were gathered rising, while a clockwise sweep falls; without the reversal the
        // outline would cross itself.
        if (clockwise) std::reverse(corners.begin(), corners.end());
        for (float a : corners)
            out.push_back(RimPoint(rect, a));
        out.push_back(RimPoint(rect, start + sweep));
        return out;
    }
    }
    return {r.min, vec2(r.min.x, r.max.y), r.max, vec2(r.max.x, r.min.y)};
}

namespace {

// How opaque an image draws, before any button tint.
float ShownAlpha(const engine::Image& image) {
    // The sprite's own colour counts only for plain shapes, the same rule as in PaintImage, so an
    // element is judged visible by what will be painted.
    float alpha = image.color.w;
    if (image.sprite && !image.sprite->IsPicture()) alpha *= image.sprite->color.w;
    return alpha;
}

// A piece of the display inside one already kept (a pill's text, a button's icon) adds nothing;
// one that holds kept ones replaces them. Fewer rectangles keep the label's way out short.
void AddObstacle(std::vector<UIRect>& obstacles, const UIRect& r) {
    // Shared edges count as inside, so a rectangle equal to one already kept is not added twice.
    const auto inside = [](const UIRect& a, const UIRect& b) {
        return a.min.x >= b.min.x && a.min.y >= b.min.y && a.max.x <= b.max.x && a.max.y <= b.max.y;
    };
    for (const UIRect& o : obstacles)
        if (inside(r, o)) return;
    obstacles.erase(
        std::remove_if(obstacles.begin(), obstacles.end(), [&](const UIRect& o) { return inside(o, r); }),
        obstacles.end());
    obstacles.push_back(r);
}

} // namespace

// Finds a move that brings the box from min to max inside the screen margins and clear of `avoid`.
// False means the label should be hidden: its centre is off the screen, it is too big, or no free
// place was found. `shift` may then hold a partial move, so the result must be checked before it
// is used.
bool LabelShift(const vec2& min, const vec2& max, const vec2& screenSize, float margin,
                const std::vector<UIRect>& avoid, vec2& shift) {
    shift = vec2(0.0f);
    const vec2 centre = (min + max) * 0.5f;
    if (centre.x < 0.0f || centre.y < 0.0f || centre.x > screenSize.x || centre.y > screenSize.y)
        return false;
    const vec2 lo(margin);
    const vec2 hi = screenSize - vec2(margin);
    // Once the box is known to fit, at most one side per axis can stick out, so one correction per
    // axis is enough. With a margin of 10, a label from -20 to 80 moves by 30 to 10 to 110.
    if (max.x - min.x > hi.x - lo.x || max.y - min.y > hi.y - lo.y) return false;
    // Inside the screen first.
    for (int axis = 0; axis < 2; ++axis) {
        if (min[axis] < lo[axis])
            shift[axis] = lo[axis] - min[axis];
        else if (max[axis] > hi[axis])
            shift[axis] = hi[axis] - max[axis];
    }
    // Then off each button it covers, by the shortest of the four ways out that stays on the
    // screen, and of those the shortest that lands clear of every button if there is one (the
    // nearest way out of one may lead straight onto its neighbour, and back again next round); a
    // button reached on the way is looked at again, a few rounds at most.
    const auto over = [&](const vec2& a, const vec2& z, const UIRect& b) {
        // Boxes closer than the margin count as touching; a gap of exactly the margin does not,
        // and that is where the ways out below lead.
        return !(a.x >= b.max.x + margin || z.x <= b.min.x - margin || a.y >= b.max.y + margin ||
                 z.y <= b.min.y - margin);
    };
    const auto clear = [&](const vec2& a, const vec2& z) {
        return std::none_of(avoid.begin(), avoid.end(), [&](const UIRect& b) { return over(a, z, b); });
    };
    for (int round = 0; round < 4; ++round) {
        bool moved = false;
        for (const UIRect& b : avoid) {
            // Taken anew for each button, because an earlier one in the same round may have moved
            // the label.
            const vec2 a = min + shift;
            const vec2 z = max + shift;
            if (!over(a, z, b)) continue;
            // Left, right, down and up. For a button from x = 100 to 200, a label from 180 to 260
            // and a margin of 10, going left costs 170 and going right 30.
            const vec2 ways[4] = {vec2(b.min.x - margin - z.x, 0.0f), vec2(b.max.x + margin - a.x, 0.0f),
                                  vec2(0.0f, b.min.y - margin - z.y), vec2(0.0f, b.max.y + margin - a.y)};
            float best = 1e30f;
            float bestClear = 1e30f;
            vec2 step(0.0f);
            vec2 clearStep(0.0f);
            for (const vec2& w : ways) {
                const vec2 na = a + w;
                const vec2 nz = z + w;
                // One component of each way is zero, so the sum is its length.
                const float length = std::fabs(w.x) + std::fabs(w.y);
                // The half pixel of slack keeps rounding from ruling out a place that lies right
                // on the margin.
                if (na.x < lo.x - 0.5f || na.y < lo.y - 0.5f || nz.x > hi.x + 0.5f || nz.y > hi.y + 0.5f)
                    continue;
                if (length < best) {
                    best = length;
                    step = w;
                }
                if (length < bestClear && clear(na, nz)) {
                    bestClear = length;
                    clearStep = w;
                }
            }
            // No direction keeps the label on the screen, so further rounds could not help.
            if (best >= 1e30f) return false;
            shift += bestClear < 1e30f ? clearStep : step;
            moved = true;
        }
        // A round without a move has tested every rectangle against the same position, so the
        // label is clear of them all.
        if (!moved) return true;
    }
    // Still over a button after the rounds: crowded out.
    return false;
}

// Settles labels greedily. The display's rectangles and the interactive labels are fixed first;
// the rest follow from the nearest to the farthest, and each one placed becomes an obstacle for
// those after it. A hidden label blocks nobody. `obstacles` and `order` are working buffers whose
// old contents are discarded.
void PlaceLabels(std::vector<LabelBox>& labels, const vec2& screenSize, float margin,
                 const std::vector<UIRect>& hud, std::vector<UIRect>& obstacles,
                 std::vector<std::size_t>& order) {
    obstacles.assign(hud.begin(), hud.end());
    order.clear();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        LabelBox& box = labels[i];
        box.shift = vec2(0.0f);
        box.hidden = false;
        if (box.min.x > box.max.x) continue; // nothing of it drawn
        // Canvases with buttons stay where the pointer's hit test finds them; the others keep off them.
        if (box.interactive)
            obstacles.push_back(UIRect{box.min, box.max});
        else
            order.push_back(i);
    }
    // std::sort does not keep equal items in order, so ties go on to the anchor and at last to the
    // index. Labels at equal depth would otherwise be free to swap priority between frames and
    // jump about.
    const auto before = [&labels](std::size_t ia, std::size_t ib) {
        const LabelBox& a = labels[ia];
        const LabelBox& b = labels[ib];
        if (a.depth != b.depth) return a.depth < b.depth;
        if (a.anchor.x != b.anchor.x) return a.anchor.x < b.anchor.x;
        if (a.anchor.y != b.anchor.y) return a.anchor.y < b.anchor.y;
        if (a.anchor.z != b.anchor.z) return a.anchor.z < b.anchor.z;
        return ia < ib;
    };
    std::sort(order.begin(), order.end(), before);
    for (const std::size_t i : order) {
        LabelBox& box = labels[i];
        box.hidden = !LabelShift(box.min, box.max, screenSize, margin, obstacles, box.shift);
        if (!box.hidden) obstacles.push_back(UIRect{box.min + box.shift, box.max + box.shift});
    }
}

// Needs all rectangles before it can paint any, because a label's shift depends on the whole
// display and on the other labels. That is why elements are first collected in placed_ and painted
// in a second loop, in the order the UI system lists them.
void UiPainter::Paint(engine::World& world, const vec2& screenSize, const mat4& sceneViewProjection,
                      Batch2D& batch, bool hideJoysticks) {
    stats_ = {};
    const engine::UISystem& ui = world.UI();
    const float aspect = screenSize.y > 0.0f ? screenSize.x / screenSize.y : 1.0f;
    const vec2 pointer = engine::UISystem::WindowToScreen(world.input.pointer.position, screenSize);
    const std::vector<engine::UIElement>& elements = ui.Elements();
    placed_.clear();
    labels_.clear();
    hud_.clear();
    // First where everything is this frame: the world-space canvases' rectangles on the screen
    // and the screen-space pieces they must keep clear of.
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const engine::UIElement& e = elements[i];
        const engine::SceneObject* o = e.object.Get();
        const engine::Canvas* canvas = e.canvas.Get();
        if (!o || !canvas || !o->ActiveInHierarchy() || !canvas->IsActiveAndEnabled() ||
            UnderDisabledCanvas(*o)) {
            ++stats_.skipped;
            continue;
        }
        const auto* image = o->GetComponent<engine::Image>();
        const auto* text = o->GetComponent<engine::Text>();
        const bool drawImage = image && image->IsEnabled();
        const bool drawText = text && text->IsEnabled() && !text->text.empty();
        if (!drawImage && !drawText) continue;
        if (hideJoysticks && o->GetComponentInParent<engine::Joystick>()) continue;

        // Placed afresh rather than from the layout made at the start of the frame: tweens and
        // the camera moved things since, and the picture must show where they are now.
        Placed p;
        p.element = i;
        const engine::Canvas* root = nullptr;
        // Also reports the root canvas, which decides between screen and world space and groups
        // the elements of one label.
        p.map.matrix = engine::PlacementMatrix(*o, screenSize, &root);
        if (!root) continue;
        p.map.worldSpace = !root->IsScreenSpace();
        p.map.screenSize = screenSize;
        p.map.viewProjection = sceneViewProjection;
        // A world-space canvas with a camera of its own is projected through that one instead of
        // the scene's.
        if (p.map.worldSpace)
            if (const engine::Camera* cam = root->worldCamera.Get())
                p.map.viewProjection = cam->ProjectionMatrix(aspect) * cam->ViewMatrix();
        p.rect = engine::FrameOf(*o, screenSize);
        vec2 probe;
        // The centre decides whether an element is dropped as being behind the camera; single
        // corners that fail to map are merely left out of the label's box further down.
        if (!p.map.Map(p.rect.Center(), probe)) {
            ++stats_.skipped;
            continue;
        }
        const auto* button = drawImage ? o->GetComponent<engine::Button>() : nullptr;
        if (p.map.worldSpace) {
            // All elements under one root canvas share a box, so the label grows around them and
            // later moves or disappears as a whole.
            auto box = std::find_if(labels_.begin(), labels_.end(),
                                    [root](const LabelBox& b) { return b.root == root; });
            if (box == labels_.end()) {
                labels_.push_back(LabelBox{});
                box = labels_.end() - 1;
                box->root = root;
                box->anchor = root->Owner().Position();
                // Under a perspective projection clip w is the distance along the view direction,
                // so a smaller value is nearer and gets its place earlier.
                box->depth = (p.map.viewProjection * vec4(box->anchor, 1.0f)).w;
            }
            // All four corners are needed: after rotation or perspective any of them may be the
            // outermost.
            for (const vec2& corner : {p.rect.min, p.rect.max, vec2(p.rect.min.x, p.rect.max.y),
                                       vec2(p.rect.max.x, p.rect.min.y)}) {
                vec2 at;
                if (!p.map.Map(corner, at)) continue;
                box->min = glm::min(box->min, at);
                box->max = glm::max(box->max, at);
            }
            if (button) box->interactive = true;
            // Stored as an index because a later push_back may reallocate labels_ and invalidate
            // iterators.
            p.label = static_cast<int>(box - labels_.begin());
        } else if (e.quad.visible) {
            // Whatever the heads-up display draws over the scene (buttons, the money pill, the
            // level text, the top bar) is kept clear, taken from what it shows rather than from
            // names. A see-through touch area shows nothing, and a full-screen panel hides the
            // scene anyway, so neither counts.
            const vec2 size = e.quad.max - e.quad.min;
            const bool shows =
                (drawImage && ShownAlpha(*image) > 0.002f) || (drawText && text->color.w > 0.002f);
            // The limit is an eighth of the screen's area. On 1000 by 800 that is 100000 square
            // pixels, so a 400 by 200 piece counts and a 400 by 300 one does not.
            if (shows && size.x > 0.0f && size.y > 0.0f &&
                size.x * size.y < 0.125f * screenSize.x * screenSize.y)
                AddObstacle(hud_, UIRect{e.quad.min, e.quad.max});
        }
        placed_.push_back(p);
    }
    // A label is kept a little off the edges, in proportion to the screen.
    const float margin = 0.012f * std::min(screenSize.x, screenSize.y);
    // Must come after the loop above, when every box and display rectangle is complete, and before
    // painting, which reads the shifts.
    PlaceLabels(labels_, screenSize, margin, hud_, obstacles_, labelOrder_);
    for (const LabelBox& box : labels_) {
        if (box.hidden)
            ++stats_.labelsHidden;
        else if (box.shift != vec2(0.0f))
            ++stats_.labelsMoved;
    }

    for (Placed& p : placed_) {
        const engine::UIElement& e = elements[p.element];
        vec2 shift(0.0f);
        if (p.label >= 0) {
            const LabelBox& box = labels_[static_cast<std::size_t>(p.label)];
            if (box.hidden) continue;
            shift = box.shift;
        }
        p.map.shift = shift;
        // The clip rectangle travels with the label; left in place, it would cut a shifted label
        // at its old position.
        batch.SetClip(e.clipped, e.clipMin + shift, e.clipMax + shift);
        const engine::SceneObject& o = *e.object.Get();
        const auto* image = o.GetComponent<engine::Image>();
        const auto* text = o.GetComponent<engine::Text>();
        if (image && image->IsEnabled()) {
            // The search also finds a button on a parent, so the owner is compared: only the image
            // on the button's own object gets the tint and the lip, not an icon inside it.
            const auto* button = o.GetComponentInParent<engine::Button>();
            const bool isButton = button && &button->Owner() == &o;
            vec4 tint(1.0f);
            // The disabled tint wins over the pressed one. The pointer is tested against the quad
            // without a shift, which fits because labels with buttons are not moved.
            if (isButton && !button->CanBeClicked())
                tint = kDisabledTint;
            else if (isButton && world.input.pointer.down && e.quad.Contains(pointer))
                tint = kPressedTint;
            PaintImage(*image, tint, p.rect, p.map, isButton, batch);
        }
        if (text && text->IsEnabled() && !text->text.empty()) PaintText(*text, p.rect, p.map, batch);
    }
    // Leaves the batch unclipped, so the last element's clip does not carry over to whatever is
    // added next.
    batch.SetClip(false);
}

// Pictures are drawn flat with their texture and return early; other sprites become shapes without
// a texture, with a corner radius and, on buttons, a lip.
void UiPainter::PaintImage(const engine::Image& image, const vec4& tint, const UIRect& rect,
                           const UiMapping& map, bool isButton, Batch2D& batch) {
    const engine::Sprite* sprite = image.sprite.get();
    vec4 color = image.color * tint;
    if (sprite && !sprite->IsPicture()) color *= sprite->color;
    // 0.002 is about half a step of 8-bit alpha, so what is skipped could hardly be seen.
    if (color.w <= 0.002f) return;
    ++stats_.images;
    const vec2 half = rect.Size() * 0.5f;
    if (sprite && sprite->IsPicture()) {
        UIRect r = rect;
        if (image.preserveAspect && sprite->pixelWidth > 0 && sprite->pixelHeight > 0) {
            // The picture is fitted inside the frame and centred: 200 by 100 pixels want a ratio
            // of 2, so a frame of 300 by 300 shows it at 300 by 150.
            const float want =
                static_cast<float>(sprite->pixelWidth) / static_cast<float>(sprite->pixelHeight);
            const vec2 size = rect.Size();
            vec2 fit = size;
            if (size.x / std::max(size.y, 1e-6f) > want)
                fit.x = size.y * want;
            else
                fit.y = size.x / want;
            r.min = rect.Center() - fit * 0.5f;
            r.max = rect.Center() + fit * 0.5f;
        }
        PaintShape(r, map, image, color, 0.0f, Shade2D::Flat, textures_.PictureTexture(image.sprite), batch);
        return;
    }
    float radius = 0.0f;
    Shade2D shade = Shade2D::Flat;
    if (sprite && sprite->shape == engine::SpriteShape::Rounded) {
        // The radius cannot exceed half the shorter side, or opposite corners would overlap.
        radius = std::min({sprite->cornerRadius, half.x, half.y});
        shade = Shade2D::Rounded;
    } else if (sprite && sprite->shape == engine::SpriteShape::Circle) {
        radius = std::min(half.x, half.y);
        shade = Shade2D::Rounded;
    }
    if (isButton && image.fillMethod == engine::FillMethod::None) {
        // The lip: the face's own shape a little lower and darker, so the face stands up off it.
        const float depth = std::clamp(rect.Size().y * 0.08f, 4.0f, 14.0f);
        // The depth follows the button's height within limits: 100 high gives 8, 30 gives 2.4
        // raised to 4, and 300 gives 24 cut to 14.
        UIRect lip = rect;
        lip.min.y -= depth;
        lip.max.y -= depth;
        const vec4 dark(vec3(color) * 0.62f, color.w);
        // Added before the face, so that the face covers all but the strip below it. A partly
        // filled image gets no lip.
        PaintShape(lip, map, image, dark, radius, shade == Shade2D::Flat ? Shade2D::Rounded : shade, 0,
                   batch);
    }
    PaintShape(rect, map, image, color, radius, shade, 0, batch);
}

// Cuts the outline by the image's fill but measures uv and local positions against the full
// rectangle. A quarter filled from the left thus shows u from 0 to 0.25, the picture being
// uncovered and not squeezed.
void UiPainter::PaintShape(const UIRect& rect, const UiMapping& map, const engine::Image& image,
                           const vec4& color, float radius, Shade2D shade, std::uint32_t texture,
                           Batch2D& batch) {
    bool fan = false;
    const std::vector<vec2> poly = FillPolygon(rect, static_cast<int>(image.fillMethod), image.fillAmount,
                                               image.fillOrigin, image.fillClockwise, fan);
    if (poly.size() < 3) return;
    const vec2 size = rect.Size();
    if (size.x <= 0.0f || size.y <= 0.0f) return;
    const float ppu = map.PixelsPerUnit(rect.Center());
    // Half size and radius are in screen pixels, the same unit as v.local below, and the last
    // component carries the kind of shading. All vertices of a shape share the value.
    const vec4 shape(size.x * 0.5f * ppu, size.y * 0.5f * ppu, radius * ppu, static_cast<float>(shade));
    std::vector<Vertex2D> verts;
    verts.reserve(poly.size());
    for (const vec2& p : poly) {
        Vertex2D v;
        // If one point lies behind the camera the whole shape is dropped, before anything has
        // reached the batch.
        if (!map.Map(p, v.position)) return;
        // Canvas y points up, while v is 0 at the top edge, hence the subtraction from 1.
        v.uv = vec2((p.x - rect.min.x) / size.x, 1.0f - (p.y - rect.min.y) / size.y);
        v.color = color;
        v.local = (p - rect.Center()) * ppu;
        v.shape = shape;
        verts.push_back(v);
    }
    batch.SetTexture(texture);
    if (fan) {
        // Copied, because erasing the first element moves the rim points into its place.
        const Vertex2D centre = verts.front();
        verts.erase(verts.begin());
        batch.AddFan(centre, verts);
    } else {
        batch.AddQuad(verts[0], verts[1], verts[2], verts[3]);
    }
}

void UiPainter::PaintText(const engine::Text& text, const UIRect& rect, const UiMapping& map,
                          Batch2D& batch) {
    if (text.color.w <= 0.002f) return;
    Font& font = fonts_.ForName(text.font);
    // Layout comes before the atlas texture is requested in PaintGlyphs, so changes the layout
    // causes in the atlas are there when it is fetched.
    LayoutText(font, text.text, text.fontSize, rect, text.alignment, block_);
    if (block_.glyphs.empty()) return;
    ++stats_.texts;
    // Light type gets a soft dark rim below it so it reads over the bright factory floor.
    if (Luminance(text.color) > 0.55f) {
        // The offset is in canvas units with y up and grows with the type: at size 50 the shadow
        // sits 3 units lower.
        const vec2 offset(0.0f, -0.06f * text.fontSize);
        // Painted before the text itself, and with its alpha scaled by the text's, so both fade
        // together.
        PaintGlyphs(font, block_, map, offset, vec4(0.05f, 0.08f, 0.15f, 0.55f * text.color.w), kShadowEdge,
                    batch);
    }
    PaintGlyphs(font, block_, map, vec2(0.0f), text.color, kGlyphEdge, batch);
}

// Adds one quad per glyph. The threshold travels in the first component of `shape`, which lets the
// shadow and the face use the same atlas and the same quads.
void UiPainter::PaintGlyphs(Font& font, const TextBlock& block, const UiMapping& map, const vec2& offset,
                            const vec4& color, float threshold, Batch2D& batch) {
    batch.SetTexture(textures_.FontTexture(font));
    const vec4 shape(threshold, 0.0f, 0.0f, static_cast<float>(Shade2D::Glyph));
    for (const PlacedGlyph& g : block.glyphs) {
        const vec2 corners[4] = {g.min + offset, vec2(g.min.x, g.max.y) + offset, g.max + offset,
                                 vec2(g.max.x, g.min.y) + offset};
        // uvMin belongs to the top left corner, so v runs against the canvas's y: the bottom left
        // corner takes uvMin.x with uvMax.y.
        const vec2 uvs[4] = {vec2(g.uvMin.x, g.uvMax.y), g.uvMin, vec2(g.uvMax.x, g.uvMin.y), g.uvMax};
        Vertex2D v[4];
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i) {
            ok = map.Map(corners[i], v[i].position);
            v[i].uv = uvs[i];
            v[i].color = color;
            v[i].shape = shape;
        }
        // Only the glyph with a corner behind the camera is left out; the rest of the text is
        // still drawn.
        if (!ok) continue;
        batch.AddQuad(v[0], v[1], v[2], v[3]);
        ++stats_.glyphs;
    }
}

// The x and y of each sprite are used directly as batch coordinates, without a mapping. The w
// component is the full width of the disc, hence the half.
void UiPainter::PaintParticles(const std::vector<ParticleSprite>& sprites, Batch2D& batch) {
    batch.SetClip(false);
    for (const ParticleSprite& s : sprites)
        FillDisc(batch, vec2(s.positionAndSize), 0.5f * s.positionAndSize.w, s.color, true);
}

// Takes positions directly in batch coordinates. A box of 200 by 40 with a radius of 50 is drawn
// with 20, which makes its ends half circles.
void UiPainter::FillRounded(Batch2D& batch, const vec2& min, const vec2& max, float radius,
                            const vec4& color) {
    const vec2 half = (max - min) * 0.5f;
    const vec2 centre = (min + max) * 0.5f;
    const vec4 shape(half.x, half.y, std::min({radius, half.x, half.y}),
                     static_cast<float>(Shade2D::Rounded));
    const vec2 corners[4] = {min, vec2(min.x, max.y), max, vec2(max.x, min.y)};
    Vertex2D v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].position = corners[i];
        v[i].color = color;
        v[i].local = corners[i] - centre;
        v[i].shape = shape;
    }
    batch.SetTexture(0);
    batch.AddQuad(v[0], v[1], v[2], v[3]);
}

void UiPainter::FillDisc(Batch2D& batch, const vec2& centre, float radius, const vec4& color, bool soft) {
    if (radius <= 0.0f) return;
    // A hard disc is a rounded square whose radius equals its half side, so it needs no shading of
    // its own; only the soft one does.
    const vec4 shape(radius, radius, radius, static_cast<float>(soft ? Shade2D::SoftDisc : Shade2D::Rounded));
    const vec2 corners[4] = {centre + vec2(-radius, -radius), centre + vec2(-radius, radius),
                             centre + vec2(radius, radius), centre + vec2(radius, -radius)};
    Vertex2D v[4];
    for (int i = 0; i < 4; ++i) {
        v[i].position = corners[i];
        v[i].color = color;
        v[i].local = corners[i] - centre;
        v[i].shape = shape;
    }
    batch.SetTexture(0);
    batch.AddQuad(v[0], v[1], v[2], v[3]);
}

// Draws text straight in batch coordinates with the default font, outside any canvas. It skips the
// dark rim that PaintText adds, and overwrites block_, so an earlier layout there is lost.
void UiPainter::DrawLabel(Batch2D& batch, const std::string& text, const vec2& min, const vec2& max,
                          float fontSize, const vec4& color, engine::TextAlignment alignment) {
    Font& font = fonts_.Default();
    LayoutText(font, text, fontSize, UIRect{min, max}, alignment, block_);
    UiMapping identity;
    PaintGlyphs(font, block_, identity, vec2(0.0f), color, kGlyphEdge, batch);
}

} // namespace platform
