/*
 * Builds getter/setter tweens for a text's, image's or slider's value and hands them to the tween
 * manager of the world that component lives in. Each function passes only an end value and a
 * duration; the value to move from comes through the getter. The lambdas outlive the call that
 * made them, so they capture a Ref by value, not the reference parameter, and test it on each use.
 */
#pragma once

// One-line tweens of user-interface values, on top of the tween manager's getter/setter tweens.
// Each tween belongs to the component it changes: it ends silently when that component goes.
#include "engine/core/World.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"

namespace engine {

inline Tween TweenColor(Text& text, const Color& end, float duration) {
    // Copied into both lambdas below. Capturing `text` by reference instead would leave them with
    // a dangling reference if the component were destroyed mid-tween.
    Ref<Text> t(text);
    return text.GetWorld().Tweens().TweenColor(
        Ref<Object>(&text), [t] { return t ? t->GetColor() : Color(0.0f); },
        [t](const Color& c) {
            if (t) t->SetColor(c);
        },
        end, duration);
}

inline Tween TweenAlpha(Text& text, float end, float duration) {
    Ref<Text> t(text);
    // The first argument names the owner; the 0.0f is only a fallback for a getter called once the
    // text is gone.
    return text.GetWorld().Tweens().TweenFloat(
        Ref<Object>(&text), [t] { return t ? t->Alpha() : 0.0f; },
        [t](float a) {
            if (t) t->SetAlpha(a);
        },
        end, duration);
}

inline Tween TweenColor(Image& image, const Color& end, float duration) {
    Ref<Image> i(image);
    return image.GetWorld().Tweens().TweenColor(
        Ref<Object>(&image), [i] { return i ? i->GetColor() : Color(0.0f); },
        [i](const Color& c) {
            if (i) i->SetColor(c);
        },
        end, duration);
}

inline Tween TweenAlpha(Image& image, float end, float duration) {
    Ref<Image> i(image);
    return image.GetWorld().Tweens().TweenFloat(
        Ref<Object>(&image), [i] { return i ? i->Alpha() : 0.0f; },
        [i](float a) {
            if (i) i->SetAlpha(a);
        },
        end, duration);
}

inline Tween TweenFillAmount(Image& image, float end, float duration) {
    Ref<Image> i(image);
    return image.GetWorld().Tweens().TweenFloat(
        Ref<Object>(&image), [i] { return i ? i->FillAmount() : 0.0f; },
        [i](float a) {
            if (i) i->SetFillAmount(a);
        },
        end, duration);
}

// Steps go through SetValue, as a direct call would, not straight to a field.
inline Tween TweenValue(Slider& slider, float end, float duration) {
    Ref<Slider> s(slider);
    return slider.GetWorld().Tweens().TweenFloat(
        Ref<Object>(&slider), [s] { return s ? s->Value() : 0.0f; },
        [s](float v) {
            if (s) s->SetValue(v);
        },
        end, duration);
}

} // namespace engine
