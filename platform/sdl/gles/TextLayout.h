#pragma once

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <string_view>
#include <vector>

namespace platform {

class Font;

// One glyph placed in a text's own space (canvas units, y up).
struct PlacedGlyph {
    engine::vec2 min{0.0f};
    engine::vec2 max{0.0f};
    engine::vec2 uvMin{0.0f};
    engine::vec2 uvMax{0.0f};
};

struct TextBlock {
    std::vector<PlacedGlyph> glyphs;
    int lineCount = 0;
    engine::vec2 size{0.0f}; // of the laid-out block
};

// Lays a label out inside its rectangle: lines broken at '\n' and, where a word would cross the
// right edge, before that word (a word wider than the whole line stays on its own line); each line
// aligned left, centred or right, and the block top, middle or bottom. Text may overflow the
// rectangle vertically rather than be cut: a label that grows past its box is still read.
// Markup in angle brackets (<b>, <color=...>) is dropped, not shown.
void LayoutText(Font& font, std::string_view utf8, float fontSize, const engine::UIRect& rect,
                engine::TextAlignment alignment, TextBlock& out);

// The width of one line at a font size, without breaking.
float MeasureLine(Font& font, std::string_view utf8, float fontSize);

} // namespace platform
