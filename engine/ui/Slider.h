#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"
#include "engine/data/Fields.h"
#include "engine/ui/RectTransform.h"

namespace engine {

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

// A value between minValue and maxValue shown as a fill. When the fill rectangle carries a filled
// image (fill method other than none) the value drives that image's fill amount; otherwise it
// stretches the fill rectangle's anchors along the slider's direction. The handle, if any, is
// anchored at the value.
class Slider : public Component {
public:
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float value = 0.0f;
    bool wholeNumbers = false;
    SliderDirection direction = SliderDirection::LeftToRight;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    Signal<float> onValueChanged;

    static void Describe(Fields<Slider>& f);

    float Value() const { return Clamped(value); }
    void SetValue(float v);
    float NormalizedValue() const;
    void SetNormalizedValue(float t);
    float MinValue() const { return minValue; }
    float MaxValue() const { return maxValue; }
    // Changing a bound keeps the value inside the new range.
    void SetMinValue(float v);
    void SetMaxValue(float v);

    // Writes the value into the fill and handle now (the layout also does it every frame).
    void UpdateVisuals();

private:
    float Clamped(float v) const;
};

} // namespace engine
