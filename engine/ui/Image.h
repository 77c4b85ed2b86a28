#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"
#include "engine/ui/Sprite.h"

#include <memory>

namespace engine {

// How much of an image is drawn: none draws it whole; the others draw `fillAmount` of it, swept
// around its centre (radial, clockwise from fillOrigin 0 bottom, 1 right, 2 top, 3 left) or grown
// from one edge (vertical: origin 0 bottom, 1 top; horizontal: 0 left, 1 right).
enum class FillMethod { None, Radial, Vertical, Horizontal };

// A sprite drawn over its object's rectangle, tinted by `color`.
class Image : public Component {
public:
    std::shared_ptr<Sprite> sprite;
    Color color{1.0f};
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    bool raycastTarget = true;

    static void Describe(Fields<Image>& f);

    void SetSprite(std::shared_ptr<Sprite> s) { sprite = std::move(s); }
    Color GetColor() const { return color; }
    void SetColor(const Color& c) { color = c; }
    float Alpha() const { return color.w; }
    void SetAlpha(float a) { color.w = a; }
    float FillAmount() const { return fillAmount; }
    void SetFillAmount(float amount);
    bool IsFilled() const { return fillMethod != FillMethod::None; }

    // Sizes the object's rectangle to the sprite's native size (its pixel size), collapsing
    // stretched anchors onto anchorMin as the size then no longer follows the parent. Nothing
    // happens without a sprite or a RectTransform.
    void SetNativeSize();
};

} // namespace engine
