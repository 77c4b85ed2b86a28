#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// One glyph as the atlas holds it, measured for a font size of 1 (multiply by the size wanted).
// The quad is relative to the pen on the baseline, y up.
struct Glyph {
    bool drawn = false; // false for blanks (space) and glyphs the atlas had no room for
    float advance = 0.0f;
    engine::vec2 quadMin{0.0f};
    engine::vec2 quadMax{0.0f};
    engine::vec2 uvMin{0.0f}; // top-left of the glyph in the atlas (rows from the top)
    engine::vec2 uvMax{0.0f};
};

// A TrueType font rasterised by stb_truetype into a single-channel atlas of signed distance
// fields, glyph by glyph as text needs them. Distance fields keep edges sharp at any size, which
// a phone UI needs: the same label is 40 pixels tall on one screen and 90 on another. Holds no GL
// state: the painter uploads the atlas when its revision changes.
class Font {
public:
    static constexpr int kAtlasSize = 1024;
    static constexpr float kBakePixels = 40.0f; // em size the fields are made at
    static constexpr int kPadding = 5;          // pixels of field around each glyph
    static constexpr std::uint8_t kOnEdge = 128;

    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // False with a message naming the file when it cannot be read or is not a font.
    bool Load(const std::string& path, std::string& error);
    bool IsLoaded() const { return loaded_; }
    const std::string& Path() const { return path_; }

    const Glyph& GetGlyph(std::uint32_t codepoint);
    float Kerning(std::uint32_t left, std::uint32_t right) const;
    // Vertical metrics for a font size of 1.
    float Ascent() const { return ascent_; }
    float Descent() const { return descent_; } // negative
    float LineHeight() const { return ascent_ - descent_ + lineGap_; }
    // How many field units one atlas pixel spans, for the shader's edge width.
    float DistanceScale() const { return static_cast<float>(kOnEdge) / static_cast<float>(kPadding); }

    const std::vector<std::uint8_t>& AtlasPixels() const { return atlas_; }
    // Grows whenever a glyph is added.
    std::uint32_t Revision() const { return revision_; }
    bool AtlasFull() const { return full_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool loaded_ = false;
    std::string path_;
    float ascent_ = 0.8f;
    float descent_ = -0.2f;
    float lineGap_ = 0.0f;
    float bakeScale_ = 1.0f;
    std::vector<std::uint8_t> atlas_;
    int penX_ = 1;
    int penY_ = 1;
    int shelfHeight_ = 0;
    bool full_ = false;
    std::uint32_t revision_ = 0;
    std::unordered_map<std::uint32_t, Glyph> glyphs_;
};

// Where the default font lives: FACTORY_FONT when set, else DejaVu Sans Bold from
// fonts-dejavu-core.
std::string DefaultFontPath();
// A font named by a text: a file under the data directory, a DejaVu file name, or (empty or not
// found) the default.
std::string ResolveFontPath(const std::string& requested, const std::string& dataDir);

// Decodes UTF-8; malformed bytes become U+FFFD.
std::vector<std::uint32_t> DecodeUtf8(std::string_view text);

} // namespace platform
