/*
 * Registers an image's fields for data, keeps the fill amount set through its setter within 0..1,
 * and can size the object to its sprite.
 */
#include "engine/ui/Image.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Image::Describe(Fields<Image>& f) {
    f.Field("sprite", &Image::sprite).Field("color", &Image::color);
    f.Field("fillMethod", &Image::fillMethod).EnumNames({"None", "Radial", "Vertical", "Horizontal"});
    f.Field("fillAmount", &Image::fillAmount).Field("fillOrigin", &Image::fillOrigin);
    f.Field("fillClockwise", &Image::fillClockwise).Field("preserveAspect", &Image::preserveAspect);
    f.Field("raycastTarget", &Image::raycastTarget);
    f.Method("SetNativeSize", &Image::SetNativeSize);
}

void Image::SetFillAmount(float amount) {
    fillAmount = Clamp01(amount);
}

void Image::SetNativeSize() {
    if (!sprite) return;
    auto* rt = Owner().GetComponent<RectTransform>();
    if (!rt) return;
    // With both anchors on one point the parent's span adds nothing, so sizeDelta alone is the
    // size: a native size of 64 x 32 gives a 64 x 32 rectangle.
    rt->anchorMax = rt->anchorMin;
    rt->sizeDelta = sprite->NativeSize();
}

} // namespace engine
