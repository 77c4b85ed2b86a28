/*
 * Turns UTF-8 text into placed glyph quads for a given font, size and rectangle. The text is
 * decoded and stripped of markup into code points, broken into index ranges over that array, and
 * each range is then walked again to place its glyphs. Breaking, measuring and placing all go
 * through Advance, which keeps the widths used for alignment in step with the positions drawn.
 */
#include "platform/sdl/gles/TextLayout.h"

#include "platform/sdl/gles/Font.h"

#include <cstdint>

namespace platform {

using engine::vec2;

namespace {

// "<b>Hi</b>" becomes "Hi", while "a < b" is kept whole because a space follows the '<'. A tag
// that is never closed is also kept as text.
std::vector<std::uint32_t> WithoutMarkup(std::string_view utf8) {
    std::vector<std::uint32_t> cps = DecodeUtf8(utf8);
    std::vector<std::uint32_t> out;
    out.reserve(cps.size());
    for (std::size_t i = 0; i < cps.size(); ++i) {
        if (cps[i] == '<') {
            // A tag is '<' up to the next '>' on the same line with a name character after '<'.
            std::size_t j = i + 1;
            bool tag = j < cps.size() && (cps[j] == '/' || (cps[j] >= 'a' && cps[j] <= 'z'));
            while (tag && j < cps.size() && cps[j] != '>') {
                if (cps[j] == '\n' || cps[j] == '<') tag = false;
                ++j;
            }
            if (tag && j < cps.size()) {
                i = j;
                continue;
            }
        }
        out.push_back(cps[i]);
    }
    return out;
}

bool IsSpace(std::uint32_t c) {
    return c == ' ' || c == '\t';
}

struct Line {
    std::size_t begin;
    std::size_t end; // past the last glyph shown
    float width;
};

// Kerning looks at the next code point even when that one falls outside the line being measured,
// so a line's last glyph may carry the kerning towards the space after it.
float Advance(Font& font, const std::vector<std::uint32_t>& cps, std::size_t i, float size) {
    float a = font.GetGlyph(cps[i]).advance * size;
    if (i + 1 < cps.size()) a += font.Kerning(cps[i], cps[i + 1]) * size;
    return a;
}

float Width(Font& font, const std::vector<std::uint32_t>& cps, std::size_t begin, std::size_t end,
            float size) {
    float w = 0.0f;
    for (std::size_t i = begin; i < end; ++i)
        w += Advance(font, cps, i, size);
    return w;
}

std::vector<Line> BreakLines(Font& font, const std::vector<std::uint32_t>& cps, float size, float maxWidth) {
    std::vector<Line> lines;
    std::size_t start = 0;
    // The test is <= so that empty text still gives one empty line, and "a\n" gives a second,
    // empty one.
    while (start <= cps.size()) {
        std::size_t hardEnd = start;
        while (hardEnd < cps.size() && cps[hardEnd] != '\n')
            ++hardEnd;
        // Break this paragraph into lines no wider than maxWidth, at spaces.
        std::size_t lineBegin = start;
        // With glyphs 2 wide and maxWidth 10, "abc defg" reaches 10 at 'd'; 'e' would pass it, so
        // the line ends as "abc" and the next one starts at 'd'. Spaces never cause a break
        // themselves, and a word with no space before it runs on past the edge.
        while (true) {
            std::size_t lastBreak = lineBegin;
            bool haveBreak = false;
            float width = 0.0f;
            std::size_t i = lineBegin;
            for (; i < hardEnd; ++i) {
                const float a = Advance(font, cps, i, size);
                if (IsSpace(cps[i])) {
                    lastBreak = i;
                    haveBreak = true;
                } else if (width + a > maxWidth && i > lineBegin && haveBreak) {
                    break;
                }
                width += a;
            }
            if (i >= hardEnd) {
                lines.push_back({lineBegin, hardEnd, Width(font, cps, lineBegin, hardEnd, size)});
                break;
            }
            std::size_t end = lastBreak;
            while (end > lineBegin && IsSpace(cps[end - 1]))
                --end;
            lines.push_back({lineBegin, end, Width(font, cps, lineBegin, end, size)});
            // lastBreak is a space here, so skipping the run of spaces moves on by at least one
            // and the loop cannot stall.
            lineBegin = lastBreak;
            while (lineBegin < hardEnd && IsSpace(cps[lineBegin]))
                ++lineBegin;
        }
        start = hardEnd + 1;
    }
    return lines;
}

} // namespace

void LayoutText(Font& font, std::string_view utf8, float fontSize, const engine::UIRect& rect,
                engine::TextAlignment alignment, TextBlock& out) {
    out.glyphs.clear();
    out.lineCount = 0;
    out.size = vec2(0.0f);
    if (fontSize <= 0.0f) return;
    const std::vector<std::uint32_t> cps = WithoutMarkup(utf8);
    // A rectangle narrower than one font size, even one of negative width, is treated as that
    // wide.
    const float maxWidth = std::max(rect.Size().x, fontSize);
    const std::vector<Line> lines = BreakLines(font, cps, fontSize, maxWidth);
    const float lineHeight = font.LineHeight() * fontSize;
    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    out.lineCount = static_cast<int>(lines.size());

    const int a = static_cast<int>(alignment);
    const int column = a % 3; // 0 left, 1 centre, 2 right
    const int row = a / 3;    // 0 top, 1 middle, 2 bottom
    // y grows upwards, so this is the upper edge of the first line. For a rectangle from 0 to 100
    // and a block 40 high, it is 100 for top, 70 for middle and 40 for bottom.
    float top = rect.max.y;
    if (row == 1)
        top = rect.Center().y + blockHeight * 0.5f;
    else if (row == 2)
        top = rect.min.y + blockHeight;

    float widest = 0.0f;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        widest = std::max(widest, line.width);
        float x = rect.min.x;
        if (column == 1)
            x = rect.Center().x - line.width * 0.5f;
        else if (column == 2)
            x = rect.max.x - line.width;
        const float baseline = top - static_cast<float>(n) * lineHeight - font.Ascent() * fontSize;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Glyph& g = font.GetGlyph(cps[i]);
            if (g.drawn) {
                PlacedGlyph p;
                p.min = vec2(x, baseline) + g.quadMin * fontSize;
                p.max = vec2(x, baseline) + g.quadMax * fontSize;
                p.uvMin = g.uvMin;
                p.uvMax = g.uvMax;
                out.glyphs.push_back(p);
            }
            // The pen also moves for glyphs that are not drawn, which is how they leave a gap.
            x += Advance(font, cps, i, fontSize);
        }
    }
    out.size = vec2(widest, blockHeight);
}

// A '\n' is measured like any other code point here, so callers should pass a single line.
float MeasureLine(Font& font, std::string_view utf8, float fontSize) {
    const std::vector<std::uint32_t> cps = WithoutMarkup(utf8);
    return Width(font, cps, 0, cps.size(), fontSize);
}

} // namespace platform
