/*
 * Checks how a string becomes placed glyph quads, and what lies beneath that: decoding UTF-8,
 * finding a font file and baking glyphs into a distance-field atlas. The layout tests share a
 * fixture that loads the default font before each test; they lay text into a rectangle whose y
 * grows upwards, then look at the bounds, the line count and the number of glyphs. Positions are
 * compared with tolerances, since a quad is larger than the ink it carries.
 */
#include "platform/sdl/gles/TextLayout.h"

#include "platform/sdl/gles/Font.h"
#include "platform/sdl/gles/FontLibrary.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

using engine::TextAlignment;
using engine::UIRect;
using engine::vec2;
using platform::Font;
using platform::LayoutText;
using platform::TextBlock;

class TextLayoutTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test lays out text with a
    // font that did not load.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(font.Load(platform::DefaultFontPath(), error)) << error;
    }

    // Starts from a huge value that a real glyph undercuts; a block without glyphs gives back 1e9.
    static vec2 Min(const TextBlock& b) {
        vec2 m(1e9f);
        for (const auto& g : b.glyphs)
            m = glm::min(m, g.min);
        return m;
    }
    static vec2 Max(const TextBlock& b) {
        vec2 m(-1e9f);
        for (const auto& g : b.glyphs)
            m = glm::max(m, g.max);
        return m;
    }

    Font font;
    // Reused for several layouts within a test: a LayoutText call must replace the previous
    // result, or the glyph counts below would add up.
    TextBlock block;
};

TEST_F(TextLayoutTest, CentredTextSitsInTheMiddleOfItsRectangle) {
    const UIRect rect{vec2(-300, -50), vec2(300, 50)};
    LayoutText(font, "1250", 80.0f, rect, TextAlignment::Center, block);
    ASSERT_EQ(block.glyphs.size(), 4u);
    EXPECT_EQ(block.lineCount, 1);
    const vec2 lo = Min(block);
    const vec2 hi = Max(block);
    EXPECT_NEAR((lo.x + hi.x) * 0.5f, 0.0f, 6.0f);
    EXPECT_NEAR((lo.y + hi.y) * 0.5f, 0.0f, 14.0f);
    // Digits of an 80-unit font are a little over half the size tall, and each quad carries the
    // distance field's margin on both sides.
    const float margin = 2.0f * Font::kPadding / Font::kBakePixels * 80.0f;
    EXPECT_GT(hi.y - lo.y - margin, 45.0f);
    EXPECT_LT(hi.y - lo.y - margin, 80.0f);
}

TEST_F(TextLayoutTest, LeftAndRightAlignmentTouchTheirEdges) {
    const UIRect rect{vec2(0, 0), vec2(600, 100)};
    LayoutText(font, "Level 2", 50.0f, rect, TextAlignment::Left, block);
    EXPECT_NEAR(Min(block).x, 0.0f, 6.0f);
    LayoutText(font, "Level 2", 50.0f, rect, TextAlignment::Right, block);
    EXPECT_NEAR(Max(block).x, 600.0f, 6.0f);
    LayoutText(font, "Level 2", 50.0f, rect, TextAlignment::TopLeft, block);
    // The rectangle's top is its max.y of 100, so the highest quad edge is held between 70 and
    // 101.
    EXPECT_LE(Max(block).y, 100.0f + 1.0f);
    EXPECT_GT(Max(block).y, 100.0f - 30.0f);
    LayoutText(font, "Level 2", 50.0f, rect, TextAlignment::BottomLeft, block);
    EXPECT_GE(Min(block).y, -15.0f);
    EXPECT_LT(Min(block).y, 30.0f);
}

TEST_F(TextLayoutTest, LongTextWrapsAtSpacesInsideTheWidth) {
    const UIRect rect{vec2(0, 0), vec2(400, 100)};
    const std::string text = "Carry the engine parts to the car on the rail";
    LayoutText(font, text, 40.0f, rect, TextAlignment::TopLeft, block);
    EXPECT_GT(block.lineCount, 1);
    EXPECT_LE(Max(block).x, 400.0f + 2.0f);
    EXPECT_LE(block.size.x, 400.0f + 2.0f);
    // Every glyph but the spaces is drawn.
    std::size_t letters = 0;
    // The sentence has 36 letters and 9 spaces, so 36 quads are expected however the lines break.
    for (char c : text)
        letters += c != ' ';
    EXPECT_EQ(block.glyphs.size(), letters);
    // Lines go downwards.
    EXPECT_LT(Min(block).y, 100.0f - 40.0f * block.lineCount * 0.9f);
}

TEST_F(TextLayoutTest, NewLinesBreakAndAWordWiderThanTheLineStaysWhole) {
    const UIRect narrow{vec2(0, 0), vec2(60, 100)};
    // The newline at the end opens a third, empty line: it counts in lineCount but adds no glyph.
    LayoutText(font, "a\nb\n", 40.0f, narrow, TextAlignment::Center, block);
    EXPECT_EQ(block.lineCount, 3);
    EXPECT_EQ(block.glyphs.size(), 2u);
    LayoutText(font, "Supercalifragilistic", 40.0f, narrow, TextAlignment::Left, block);
    EXPECT_EQ(block.lineCount, 1);
}

TEST_F(TextLayoutTest, MarkupIsDroppedAndAccentedLettersAreDrawn) {
    const UIRect rect{vec2(-500, -50), vec2(500, 50)};
    // Four and five letters are left once the tags are gone; the space between them has no quad.
    LayoutText(font, "<color=#ff0000>Para</color> <b>kazan</b>", 40.0f, rect, TextAlignment::Center, block);
    EXPECT_EQ(block.glyphs.size(), 9u);
    // Counted in characters, 9 and 5, not in bytes: the accented letters take two bytes each in
    // UTF-8.
    LayoutText(font, "Başlangıç ödülü", 40.0f, rect, TextAlignment::Center, block);
    EXPECT_EQ(block.glyphs.size(), 14u);
    LayoutText(font, "a < b", 40.0f, rect, TextAlignment::Center, block);
    EXPECT_EQ(block.glyphs.size(), 3u) << "a lone '<' is text";
}

TEST_F(TextLayoutTest, KerningAndAdvancesMakeWiderTextWider) {
    EXPECT_GT(platform::MeasureLine(font, "WWWW", 40.0f), platform::MeasureLine(font, "iiii", 40.0f));
    EXPECT_NEAR(platform::MeasureLine(font, "ab", 80.0f), 2.0f * platform::MeasureLine(font, "ab", 40.0f),
                0.01f);
}

TEST(FontTest, GlyphsGoIntoTheAtlasOnceAndBlanksTakeNoRoom) {
    Font font;
    std::string error;
    ASSERT_TRUE(font.Load(platform::DefaultFontPath(), error)) << error;
    const auto revision = font.Revision();
    const platform::Glyph a = font.GetGlyph('A');
    EXPECT_TRUE(a.drawn);
    EXPECT_GT(a.advance, 0.3f);
    EXPECT_GT(a.uvMax.x, a.uvMin.x);
    // The revision tells that the atlas changed: it rises for a new letter and stays put for one
    // already baked or for a blank.
    EXPECT_GT(font.Revision(), revision);
    const auto afterA = font.Revision();
    font.GetGlyph('A');
    EXPECT_EQ(font.Revision(), afterA);
    const platform::Glyph space = font.GetGlyph(' ');
    EXPECT_FALSE(space.drawn);
    EXPECT_GT(space.advance, 0.1f);
    EXPECT_EQ(font.Revision(), afterA);
    // The atlas holds a distance field: inside the letter is above the edge value somewhere.
    bool inside = false;
    const auto& px = font.AtlasPixels();
    for (std::size_t i = 0; i < px.size() && !inside; ++i)
        inside = px[i] > Font::kOnEdge + 40;
    EXPECT_TRUE(inside);
}

TEST(FontTest, AMissingFontSaysWhatIsMissingAndWhereToGetIt) {
    platform::FontLibrary fonts;
    std::string error;
    EXPECT_FALSE(fonts.OpenDefault("/nonexistent/DejaVuSans-Bold.ttf", error));
    EXPECT_NE(error.find("/nonexistent/DejaVuSans-Bold.ttf"), std::string::npos) << error;
    EXPECT_NE(error.find("fonts-dejavu-core"), std::string::npos) << error;
    Font notAFont;
    EXPECT_FALSE(notAFont.Load(std::string(FACTORY_SOURCE_DIR) + "/tests/data/platform/scenes.json", error));
    EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
}

TEST(FontTest, NamedFontsAreFoundOrFallBackToTheDefault) {
    platform::FontLibrary fonts;
    std::string error;
    ASSERT_TRUE(fonts.OpenDefault(platform::DefaultFontPath(), error)) << error;
    Font& mono = fonts.ForName("DejaVuSansMono.ttf");
    // The file may not be installed where the test runs, and then falling back to the default is a
    // correct answer too.
    if (std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf")) {
        EXPECT_NE(&mono, &fonts.Default());
    }
    // Addresses are compared: the fallback has to be the default font object itself, not a second
    // copy of it.
    EXPECT_EQ(&fonts.ForName("no-such-font.ttf"), &fonts.Default());
    EXPECT_EQ(&fonts.ForName(""), &fonts.Default());
}

TEST(Utf8Test, DecodesAndReplacesWhatIsBroken) {
    EXPECT_EQ(platform::DecodeUtf8("aş€"), (std::vector<std::uint32_t>{'a', 0x15F, 0x20AC}));
    EXPECT_EQ(platform::DecodeUtf8("\xC5"), (std::vector<std::uint32_t>{0xFFFD}));
    EXPECT_EQ(platform::DecodeUtf8("\xFFx"), (std::vector<std::uint32_t>{0xFFFD, 'x'}));
    // 0xE2 announces two more bytes, but '(' is not a continuation byte: the lead is replaced, '('
    // is kept as text, and the stray 0xA1 is replaced on its own.
    EXPECT_EQ(platform::DecodeUtf8("\xE2\x28\xA1"), (std::vector<std::uint32_t>{0xFFFD, '(', 0xFFFD}));
}

} // namespace
