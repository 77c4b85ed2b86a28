/*
 * Keeps a number within two bounds and shows it through a fill and a handle. The setters all go
 * through SetValue, which clamps, refreshes the visuals, then signals a change. UpdateVisuals
 * turns the value into a 0 to 1 fraction for whichever rectangles are assigned.
 */
#include "engine/ui/Slider.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Slider::Describe(Fields<Slider>& f) {
    f.Field("minValue", &Slider::minValue)
        .Field("maxValue", &Slider::maxValue)
        .Field("value", &Slider::value);
    f.Field("wholeNumbers", &Slider::wholeNumbers);
    f.Field("direction", &Slider::direction)
        .EnumNames({"LeftToRight", "RightToLeft", "BottomToTop", "TopToBottom"});
    f.Field("fillRect", &Slider::fillRect).Field("handleRect", &Slider::handleRect);
    f.Method("SetValue", &Slider::SetValue);
}

float Slider::Clamped(float v) const {
    // std::clamp needs the lower bound first, so swapped bounds such as 10 and 0 are sorted.
    const float lo = std::min(minValue, maxValue);
    const float hi = std::max(minValue, maxValue);
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
    const float before = value;
    value = Clamped(v);
    UpdateVisuals();
    // Emitted last, so listeners find the value and visuals already updated.
    if (value != before) onValueChanged.Emit(value);
}

float Slider::NormalizedValue() const {
    if (std::fabs(maxValue - minValue) < kEpsilon) return 0.0f;
    return InverseLerp(minValue, maxValue, Value());
}

void Slider::SetNormalizedValue(float t) {
    SetValue(Lerp(minValue, maxValue, Clamp01(t)));
}

void Slider::SetMinValue(float v) {
    minValue = v;
    // With value 2 and maximum 10, a minimum of 5 moves the value to 5 and emits it.
    SetValue(value);
}

void Slider::SetMaxValue(float v) {
    maxValue = v;
    SetValue(value);
}

void Slider::UpdateVisuals() {
    // The public field may have been written directly; this clamp corrects it without emitting
    // onValueChanged.
    value = Clamped(value);
    const float t = NormalizedValue();
    const bool horizontalAxis =
        direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    const bool reversed =
        direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    const int axis = horizontalAxis ? 0 : 1;
    if (RectTransform* fill = fillRect.Get()) {
        Image* image = fill->Owner().GetComponent<Image>();
        if (image && image->IsFilled()) {
            image->SetFillAmount(t);
        } else {
            vec2 aMin(0.0f);
            vec2 aMax(1.0f);
            // At t = 0.25 a reversed fill spans anchors 0.75 to 1, a forward one 0 to 0.25.
            if (reversed)
                aMin[axis] = 1.0f - t;
            else
                aMax[axis] = t;
            fill->SetAnchors(aMin, aMax);
        }
    }
    if (RectTransform* handle = handleRect.Get()) {
        vec2 aMin(0.0f);
        vec2 aMax(1.0f);
        const float at = reversed ? 1.0f - t : t;
        // Equal anchors pin the handle to one point along the axis.
        aMin[axis] = at;
        aMax[axis] = at;
        handle->SetAnchors(aMin, aMax);
    }
}

} // namespace engine
