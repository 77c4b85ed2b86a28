#pragma once

#include "engine/core/Math.h"
#include "engine/ui/RectTransform.h"
#include "platform/sdl/gles/Batch2D.h"
#include "platform/sdl/gles/TextLayout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class World;
class Image;
class Text;
class Sprite;
class Canvas;
} // namespace engine

namespace platform {

class Font;
class FontLibrary;
struct ParticleSprite;

// Where the painter gets GPU textures from; the GL side answers with texture names, a test with
// anything it likes.
class TextureSource {
public:
    virtual ~TextureSource() = default;
    virtual std::uint32_t PictureTexture(const std::shared_ptr<engine::Sprite>& sprite) = 0;
    virtual std::uint32_t FontTexture(Font& font) = 0;
};

// Maps a rectangle's own space to the screen: directly for screen-space canvases (their matrices
// give pixels), through a camera's view and projection for world-space ones.
struct UiMapping {
    engine::mat4 matrix{1.0f};
    bool worldSpace = false;
    engine::mat4 viewProjection{1.0f};
    engine::vec2 screenSize{1.0f};
    // Pixels a world-space label is moved by on the screen, to keep it inside the screen and off
    // the heads-up display (see LabelShift).
    engine::vec2 shift{0.0f};

    // False when the point lies behind the camera.
    bool Map(const engine::vec2& local, engine::vec2& screen) const;
    // Pixels per own unit around a point (for edge widths and shape sizes in pixels).
    float PixelsPerUnit(const engine::vec2& around) const;
};

struct UiPaintStats {
    std::size_t images = 0;
    std::size_t texts = 0;
    std::size_t glyphs = 0;
    std::size_t skipped = 0;      // behind the camera, or gone
    std::size_t labelsMoved = 0;  // world-space labels moved inside the screen, off the HUD or off each other
    std::size_t labelsHidden = 0; // world-space labels left out: mostly off the screen, or no room
};

// The screen rectangle a world-space label takes (pixels, y up), and where to move it so that it
// lies whole inside the screen (less `margin`) and over none of `avoid` (the heads-up display's
// pieces: buttons, the money pill, the top bar's texts, all drawn over every world-space canvas). A label
// whose middle is off the screen belongs to something out of view and is hidden rather than pinned to the
// edge; so is one with no room. Answers false to hide it; `shift` receives the move.
bool LabelShift(const engine::vec2& min, const engine::vec2& max, const engine::vec2& screenSize,
                float margin, const std::vector<engine::UIRect>& avoid, engine::vec2& shift);

// A world-space canvas's screen rectangle in one frame (pixels, y up), and where it goes.
struct LabelBox {
    const engine::Canvas* root = nullptr;
    engine::vec2 min{1e30f};
    engine::vec2 max{-1e30f};
    // Where the canvas stands: its distance along the camera's view and its world position. Labels
    // are placed in this order, which a camera that only moves (the follow camera) never changes.
    float depth = 0.0f;
    engine::vec3 anchor{0.0f};
    bool interactive = false; // has a button: left where the pointer finds it
    bool hidden = false;
    engine::vec2 shift{0.0f};
};

// Places a frame's world-space labels so that none covers the heads-up display or another label.
// Labels with buttons stay where they are. The others go one by one, nearest the camera first (then
// by world x, y, z): each is moved inside the screen and off the display as `LabelShift` does, and
// off every label placed before it the shortest way; one with no room left is hidden. The order
// comes from where the labels stand, not from the order they arrive in, so two labels never swap
// from frame to frame. `obstacles` and `order` are the caller's, kept to spare allocations.
void PlaceLabels(std::vector<LabelBox>& labels, const engine::vec2& screenSize, float margin,
                 const std::vector<engine::UIRect>& hud, std::vector<engine::UIRect>& obstacles,
                 std::vector<std::size_t>& order);

// Draws the game's user interface as a phone game shows it: the engine's laid-out elements in
// their order (world-space canvases first, then screen-space by sort order), images as flat
// rectangles, rounded panels, circles or pictures, with their fills; texts in the TrueType font;
// buttons with a darker lip under their face so they read as pressable. Reads the world only.
class UiPainter {
public:
    UiPainter(FontLibrary& fonts, TextureSource& textures) : fonts_(fonts), textures_(textures) {}

    // `sceneViewProjection` is the main camera's, for world-space canvases without a camera of
    // their own. The world is only read (its UI accessor is not const). While the front-end draws
    // its floating joystick under a drag, `hideJoysticks` leaves out the scene's resting one, so
    // that the player sees one joystick, not two.
    void Paint(engine::World& world, const engine::vec2& screenSize, const engine::mat4& sceneViewProjection,
               Batch2D& batch, bool hideJoysticks = false);

    // Screen-space particle sprites (positions in pixels).
    void PaintParticles(const std::vector<ParticleSprite>& sprites, Batch2D& batch);

    // Helpers the front-end's own overlays use too, in screen pixels.
    void FillRounded(Batch2D& batch, const engine::vec2& min, const engine::vec2& max, float radius,
                     const engine::vec4& color);
    void FillDisc(Batch2D& batch, const engine::vec2& centre, float radius, const engine::vec4& color,
                  bool soft);
    void DrawLabel(Batch2D& batch, const std::string& text, const engine::vec2& min, const engine::vec2& max,
                   float fontSize, const engine::vec4& color, engine::TextAlignment alignment);

    const UiPaintStats& Stats() const { return stats_; }

private:
    void PaintImage(const engine::Image& image, const engine::vec4& tint, const engine::UIRect& rect,
                    const UiMapping& map, bool isButton, Batch2D& batch);
    void PaintShape(const engine::UIRect& rect, const UiMapping& map, const engine::Image& image,
                    const engine::vec4& color, float radius, Shade2D shade, std::uint32_t texture,
                    Batch2D& batch);
    void PaintText(const engine::Text& text, const engine::UIRect& rect, const UiMapping& map,
                   Batch2D& batch);
    void PaintGlyphs(Font& font, const TextBlock& block, const UiMapping& map, const engine::vec2& offset,
                     const engine::vec4& color, float threshold, Batch2D& batch);

    // One element the frame draws, placed afresh, and the world-space canvas it is under.
    struct Placed {
        std::size_t element = 0;
        UiMapping map;
        engine::UIRect rect;
        int label = -1; // its world-space canvas in labels_, or -1 on a screen-space one
    };
    FontLibrary& fonts_;
    TextureSource& textures_;
    std::vector<Placed> placed_;
    std::vector<LabelBox> labels_;
    std::vector<engine::UIRect> hud_;       // screen rectangles of the heads-up display's drawn pieces
    std::vector<engine::UIRect> obstacles_; // the display and the labels placed so far (PlaceLabels)
    std::vector<std::size_t> labelOrder_;
    TextBlock block_;
    UiPaintStats stats_;
};

// The part of a rectangle an image shows for its fill, as a polygon in its own space (a fan
// around the centre for radial fills: the centre first, then the rim in order). Empty when the
// fill shows nothing.
std::vector<engine::vec2> FillPolygon(const engine::UIRect& rect, int fillMethod, float amount, int origin,
                                      bool clockwise, bool& isFan);

} // namespace platform
