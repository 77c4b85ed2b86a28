#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"

#include <string>

namespace engine {

enum class TextAlignment { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

// A label inside its object's rectangle. The front-end rasterises it; the engine keeps only what
// the player would read. Texts do not catch the pointer unless raycastTarget is set, so a label
// laid over a button never swallows its clicks.
class Text : public Component {
public:
    std::string text;
    Color color{1.0f};
    float fontSize = 36.0f; // canvas units
    TextAlignment alignment = TextAlignment::Center;
    std::string font; // empty: the front-end's default font
    bool raycastTarget = false;

    static void Describe(Fields<Text>& f);

    const std::string& GetText() const { return text; }
    void SetText(const std::string& t) { text = t; }
    Color GetColor() const { return color; }
    void SetColor(const Color& c) { color = c; }
    float Alpha() const { return color.w; }
    void SetAlpha(float a) { color.w = a; }
};

} // namespace engine
