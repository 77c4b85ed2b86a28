/*
 * Loads a TrueType file and bakes its glyphs into a distance field atlas on first request, and
 * also resolves font names to files and decodes UTF-8. Load must succeed before glyphs are drawn;
 * it sets the metrics and empties the atlas. GetGlyph then packs each new glyph on shelves from
 * the top left, caches its measurements and raises the revision when pixels change. Measurements
 * are stored per em, so callers scale them by the size they want.
 */
#include "platform/sdl/gles/Font.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// The only definition of stb_truetype here, static so it never meets the copy another library
// may carry.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wcast-qual"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace platform {

// The font info points into the bytes rather than copying them, so the bytes must stay unchanged
// while the font is in use.
struct Font::Impl {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
};

Font::Font() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares it.
Font::~Font() = default;

bool Font::Load(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open the font " + path;
        return false;
    }
    impl_->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(impl_->bytes.data(), 0);
    if (impl_->bytes.empty() || offset < 0 || !stbtt_InitFont(&impl_->info, impl_->bytes.data(), offset)) {
        error = "not a TrueType font: " + path;
        impl_->bytes.clear();
        return false;
    }
    int ascent = 0;
    int descent = 0;
    int gap = 0;
    stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &gap);
    // Turns font units into ems: with 2048 units per em, an ascent of 1536 becomes 0.75.
    const float perEm = stbtt_ScaleForMappingEmToPixels(&impl_->info, 1.0f);
    ascent_ = static_cast<float>(ascent) * perEm;
    descent_ = static_cast<float>(descent) * perEm;
    lineGap_ = static_cast<float>(gap) * perEm;
    bakeScale_ = stbtt_ScaleForMappingEmToPixels(&impl_->info, kBakePixels);
    atlas_.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
    glyphs_.clear();
    penX_ = penY_ = 1;
    shelfHeight_ = 0;
    full_ = false;
    // The revision goes up rather than back to 0, so whoever compares it with an older value sees
    // that the atlas was replaced.
    ++revision_;
    path_ = path;
    loaded_ = true;
    return true;
}

// The reference stays valid while other glyphs are added, since unordered_map does not move its
// elements, but Load clears the map and ends it.
const Glyph& Font::GetGlyph(std::uint32_t codepoint) {
    if (auto it = glyphs_.find(codepoint); it != glyphs_.end()) return it->second;
    Glyph g;
    if (!loaded_) return glyphs_[codepoint] = g;
    const int cp = static_cast<int>(codepoint);
    int advance = 0;
    int bearing = 0;
    stbtt_GetCodepointHMetrics(&impl_->info, cp, &advance, &bearing);
    g.advance = static_cast<float>(advance) * bakeScale_ / kBakePixels;
    int w = 0;
    int h = 0;
    int xoff = 0;
    int yoff = 0;
    // The field is 128 on the outline and changes by 128 / 5 = 25.6 per pixel, so it reaches 0 at
    // the 5 pixels of padding outside. A glyph without an outline, such as a space, gives no field
    // and keeps only its advance.
    unsigned char* field = stbtt_GetCodepointSDF(&impl_->info, bakeScale_, cp, kPadding, kOnEdge,
                                                 DistanceScale(), &w, &h, &xoff, &yoff);
    if (field && w > 0 && h > 0) {
        // Starts a new shelf below the tallest glyph of this one. With the pen at 1000 a glyph 30
        // wide would need 1031 of 1024 pixels, so it moves down. The spare pixel between glyphs
        // keeps filtering from picking up a neighbour.
        if (penX_ + w + 1 > kAtlasSize) {
            penX_ = 1;
            penY_ += shelfHeight_ + 1;
            shelfHeight_ = 0;
        }
        if (penY_ + h + 1 > kAtlasSize) {
            // The glyph is still cached below with its advance, so text keeps its spacing, and it
            // is not tried again until the next Load.
            full_ = true;
        } else {
            for (int row = 0; row < h; ++row)
                std::copy(field + row * w, field + (row + 1) * w,
                          atlas_.begin() + static_cast<std::ptrdiff_t>((penY_ + row) * kAtlasSize + penX_));
            const float inv = 1.0f / kBakePixels;
            g.drawn = true;
            // stb measures y downwards from the baseline, so the signs flip and the bottom edge
            // becomes the minimum. With xoff 2, yoff -30 and a 20 x 32 field, the quad runs from
            // (0.05, -0.05) to (0.55, 0.75).
            g.quadMin = engine::vec2(static_cast<float>(xoff), -static_cast<float>(yoff + h)) * inv;
            g.quadMax = engine::vec2(static_cast<float>(xoff + w), -static_cast<float>(yoff)) * inv;
            const float size = static_cast<float>(kAtlasSize);
            g.uvMin = engine::vec2(static_cast<float>(penX_), static_cast<float>(penY_)) / size;
            g.uvMax = engine::vec2(static_cast<float>(penX_ + w), static_cast<float>(penY_ + h)) / size;
            penX_ += w + 1;
            shelfHeight_ = std::max(shelfHeight_, h);
            ++revision_;
        }
    }
    if (field) stbtt_FreeSDF(field, nullptr);
    return glyphs_[codepoint] = g;
}

float Font::Kerning(std::uint32_t left, std::uint32_t right) const {
    if (!loaded_) return 0.0f;
    const int k =
        stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(left), static_cast<int>(right));
    return static_cast<float>(k) * bakeScale_ / kBakePixels;
}

std::string DefaultFontPath() {
    if (const char* env = std::getenv("FACTORY_FONT"); env && *env) return env;
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

std::string ResolveFontPath(const std::string& requested, const std::string& dataDir) {
    namespace fs = std::filesystem;
    if (!requested.empty()) {
        std::error_code ec;
        // The data directory comes first, so a game's own file wins over a system font of the same
        // name. The error_code form makes a failed lookup count as not found instead of throwing.
        for (const fs::path& p :
             {fs::path(dataDir) / requested, fs::path("/usr/share/fonts/truetype/dejavu") / requested})
            if (fs::is_regular_file(p, ec)) return p.string();
    }
    return DefaultFontPath();
}

std::vector<std::uint32_t> DecodeUtf8(std::string_view text) {
    std::vector<std::uint32_t> out;
    // Each code point uses at least one byte, so this is always enough room.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        std::uint32_t cp = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1Fu;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0Fu;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07u;
            extra = 3;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // Keeps the loop below from reading past the end of the text.
        if (i + static_cast<std::size_t>(extra) >= text.size()) {
            out.push_back(0xFFFD);
            break;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Skips only the lead byte, so the byte that broke the sequence is read afresh: C3 41
            // gives U+FFFD and then A.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

} // namespace platform
