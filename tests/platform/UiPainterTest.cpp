/*
 * Builds small UI scenes in a world, paints them into a vertex batch and reads the triangles,
 * colours, textures and clip rectangles back, so no graphics context is needed. Data runs from
 * components through the layout update to the painter and on to the batch; layout has to be
 * brought up to date before painting whenever something was added or moved. Separate tests call
 * the helpers directly: the polygon of a partly filled image, the shift that keeps one label on
 * the screen, and the placing of many labels around each other. Screen coordinates are in pixels
 * with y growing upwards, and an image quad is two triangles, six vertices.
 */
#include "platform/sdl/gles/UiPainter.h"

#include "engine/core/World.h"
#include "engine/data/EngineTypes.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "engine/ui/UISystem.h"
#include "platform/sdl/gles/FontLibrary.h"

#include <gtest/gtest.h>

namespace {

using engine::UIRect;
using engine::vec2;
using engine::vec3;
using engine::vec4;
using platform::Batch2D;
using platform::Shade2D;
using platform::Vertex2D;

// Stands in for real textures with two fixed ids, so a batch command's texture tells what was
// painted: 7 for a sprite's picture, 9 for a font atlas.
class FakeTextures : public platform::TextureSource {
public:
    std::uint32_t PictureTexture(const std::shared_ptr<engine::Sprite>&) override { return 7; }
    std::uint32_t FontTexture(platform::Font&) override { return 9; }
};

// Sums the triangles one by one. The absolute value makes the winding irrelevant, but areas that
// overlap are counted twice, so this measures painted area and not covered area.
float Area(const std::vector<Vertex2D>& v) {
    float a = 0.0f;
    for (std::size_t i = 0; i + 2 < v.size(); i += 3) {
        const vec2 e1 = v[i + 1].position - v[i].position;
        const vec2 e2 = v[i + 2].position - v[i].position;
        a += 0.5f * std::fabs(e1.x * e2.y - e1.y * e2.x);
    }
    return a;
}

// Takes the two forms FillPolygon can return. As a fan, the area is that of the triangles sharing
// p[0], the way they would be drawn; otherwise the points are taken as an outline in order and the
// shoelace formula is used.
float PolygonArea(const std::vector<vec2>& p, bool fan) {
    float a = 0.0f;
    if (fan) {
        for (std::size_t i = 2; i < p.size(); ++i) {
            const vec2 e1 = p[i - 1] - p[0];
            const vec2 e2 = p[i] - p[0];
            a += 0.5f * std::fabs(e1.x * e2.y - e1.y * e2.x);
        }
        return a;
    }
    // The modulo closes the outline from the last point back to the first. For the corners of a
    // 200 x 100 rectangle round the origin each of the four terms is 10000, so half their sum is
    // 20000.
    for (std::size_t i = 0; i < p.size(); ++i) {
        const vec2& u = p[i];
        const vec2& w = p[(i + 1) % p.size()];
        a += u.x * w.y - w.x * u.y;
    }
    return std::fabs(a) * 0.5f;
}

// A window of the reference size, so canvas units are pixels.
class UiPainterTest : public ::testing::Test {
protected:
    // The font check is an EXPECT because the ASSERT macros return from the function, which a
    // constructor does not allow. Engine types are registered before any component is added, and
    // once more for each test, as each test builds its own fixture.
    UiPainterTest() : painter(fonts, textures) {
        engine::RegisterEngineTypes();
        world.log.enabled = false;
        world.input.screenSize = kScreen;
        std::string error;
        EXPECT_TRUE(fonts.OpenDefault(platform::DefaultFontPath(), error)) << error;
    }

    // Makes a root object whose canvas keeps its default render mode, which the tests below rely
    // on being drawn straight onto the screen.
    engine::Canvas& MakeCanvas() {
        auto& c = world.CreateObject("Canvas").AddComponent<engine::Canvas>();
        return c;
    }
    // The anchors keep their defaults, so `position` is the offset of the rectangle's middle from
    // the parent's middle. Tests that want a corner or an edge set the anchors afterwards.
    engine::RectTransform& MakeRect(engine::SceneObject& parent, const std::string& name, vec2 position,
                                    vec2 size) {
        engine::SceneObject& o = world.CreateObject(name, &parent);
        auto& rt = o.AddComponent<engine::RectTransform>();
        rt.sizeDelta = size;
        rt.anchoredPosition = position;
        return rt;
    }
    std::shared_ptr<engine::Sprite> Shape(engine::SpriteShape shape, float radius = 0.0f) {
        auto s = std::make_shared<engine::Sprite>();
        s->shape = shape;
        s->cornerRadius = radius;
        return s;
    }
    // Empties the batch first, so that vertex and command counts belong to this paint alone, then
    // updates the layout so that changes made since the last paint are seen. The identity matrix
    // will do for screen-space canvases; tests with a camera call the painter themselves.
    void Paint(bool hideJoysticks = false) {
        batch.Clear();
        world.UI().UpdateLayout();
        painter.Paint(world, kScreen, engine::mat4(1.0f), batch, hideJoysticks);
    }

    static constexpr vec2 kScreen{1080.0f, 1920.0f};
    engine::World world;
    platform::FontLibrary fonts;
    FakeTextures textures;
    // Declared after `fonts` and `textures` on purpose: members are built in this order, and the
    // painter's constructor is handed both.
    platform::UiPainter painter;
    Batch2D batch;
};

TEST_F(UiPainterTest, AnImageCoversItsRectangleOnScreen) {
    auto& canvas = MakeCanvas();
    auto& rt = MakeRect(canvas.Owner(), "Panel", vec2(100, 200), vec2(300, 120));
    auto& image = rt.Owner().AddComponent<engine::Image>();
    image.color = vec4(0.2f, 0.4f, 0.6f, 1.0f);
    Paint();
    const auto& v = batch.Vertices();
    ASSERT_EQ(v.size(), 6u);
    vec2 lo(1e9f), hi(-1e9f);
    for (const auto& x : v) {
        lo = glm::min(lo, x.position);
        hi = glm::max(hi, x.position);
        EXPECT_EQ(x.color, vec4(0.2f, 0.4f, 0.6f, 1.0f));
        EXPECT_EQ(static_cast<int>(x.shape.w), static_cast<int>(Shade2D::Flat));
    }
    // The screen's middle is (540, 960), so the 300 x 120 panel moved by (100, 200) spans 490 to
    // 790 across and 1100 to 1220 up.
    EXPECT_NEAR(lo.x, 540 + 100 - 150, 1e-3f);
    EXPECT_NEAR(hi.x, 540 + 100 + 150, 1e-3f);
    EXPECT_NEAR(lo.y, 960 + 200 - 60, 1e-3f);
    EXPECT_NEAR(hi.y, 960 + 200 + 60, 1e-3f);
    EXPECT_EQ(painter.Stats().images, 1u);
}

TEST_F(UiPainterTest, TheWindowSizeScalesTheInterface) {
    auto& canvas = MakeCanvas();
    MakeRect(canvas.Owner(), "Panel", vec2(0), vec2(300, 120)).Owner().AddComponent<engine::Image>();
    const vec2 half(540, 960);
    // The size is given in two places, to the world for the layout and to the painter for the
    // drawing, and both must agree. The fixture's Paint passes the full size, hence the separate
    // calls here.
    world.input.screenSize = half;
    world.UI().UpdateLayout();
    batch.Clear();
    painter.Paint(world, half, engine::mat4(1.0f), batch);
    // At half the reference size a canvas unit is half a pixel, so 300 x 120 units become 150 x 60
    // pixels.
    EXPECT_NEAR(Area(batch.Vertices()), 150.0f * 60.0f, 1.0f);
}

TEST_F(UiPainterTest, RoundedAndCircleSpritesCarryTheirShapeInPixels) {
    auto& canvas = MakeCanvas();
    auto& panel =
        MakeRect(canvas.Owner(), "Panel", vec2(0), vec2(400, 160)).Owner().AddComponent<engine::Image>();
    panel.sprite = Shape(engine::SpriteShape::Rounded, 48.0f);
    panel.sprite->color = vec4(1, 0, 0, 1);
    panel.color = vec4(1, 1, 1, 0.5f);
    auto& dot =
        MakeRect(canvas.Owner(), "Dot", vec2(300, 0), vec2(100, 60)).Owner().AddComponent<engine::Image>();
    dot.sprite = Shape(engine::SpriteShape::Circle);
    Paint();
    const auto& v = batch.Vertices();
    ASSERT_EQ(v.size(), 12u);
    EXPECT_EQ(static_cast<int>(v[0].shape.w), static_cast<int>(Shade2D::Rounded));
    // shape.x and shape.y hold half the width and half the height: 200 and 80 for a 400 x 160
    // panel. shape.z holds the corner radius and shape.w the kind of shading.
    EXPECT_EQ(v[0].shape.x, 200.0f);
    EXPECT_EQ(v[0].shape.y, 80.0f);
    EXPECT_EQ(v[0].shape.z, 48.0f);
    EXPECT_EQ(v[0].color, vec4(1, 0, 0, 0.5f)) << "a shape's colour tinted by its image";
    // Vertex 6 is the first of the second image, as images come out in the order they were
    // created. The radius is half the shorter side.
    EXPECT_EQ(v[6].shape.z, 30.0f) << "a circle in a 100 x 60 box has a radius of 30";
}

TEST_F(UiPainterTest, FillsShowTheirShareOfTheImage) {
    const UIRect r{vec2(-100, -50), vec2(100, 50)};
    bool fan = false;
    using engine::FillMethod;
    // `fan` is written by each call and read straight after it, so PolygonArea measures the form
    // that was really returned. An empty polygon counts as no area.
    auto area = [&](FillMethod m, float amount, int origin, bool clockwise = true) {
        const auto p = platform::FillPolygon(r, static_cast<int>(m), amount, origin, clockwise, fan);
        return p.empty() ? 0.0f : PolygonArea(p, fan);
    };
    // Without a fill method the amount is ignored: 0.3 still gives the whole 200 x 100 rectangle.
    EXPECT_NEAR(area(FillMethod::None, 0.3f, 0), 20000.0f, 1e-2f);
    EXPECT_NEAR(area(FillMethod::Vertical, 0.25f, 0), 5000.0f, 1e-2f);
    EXPECT_NEAR(area(FillMethod::Horizontal, 0.5f, 1), 10000.0f, 1e-2f);
    for (float amount : {0.1f, 0.25f, 0.5f, 0.7f, 0.95f}) {
        SCOPED_TRACE(amount);
        // The share is meant by area. An angle swept in a square stretched over the rectangle
        // comes close: a tenth, 36 degrees, covers 0.0908 of it, within the 1.2 per cent allowed.
        // The same angle taken in the 200 x 100 rectangle itself would cover only about 908 of
        // 20000, less than half of what is due.
        EXPECT_NEAR(area(FillMethod::Radial, amount, 2), 20000.0f * amount, 20000.0f * 0.012f);
        EXPECT_NEAR(area(FillMethod::Radial, amount, 0, false), 20000.0f * amount, 20000.0f * 0.012f);
    }
    EXPECT_EQ(area(FillMethod::Radial, 0.0f, 0), 0.0f);
    EXPECT_NEAR(area(FillMethod::Radial, 1.0f, 0), 20000.0f, 1e-2f);

    // Vertical from the top keeps the top part; horizontal from the left the left part.
    auto p = platform::FillPolygon(r, static_cast<int>(FillMethod::Vertical), 0.5f, 1, true, fan);
    // These checks depend on the order of the points: p[0] is a lower corner and p[2] the upper
    // right one. Half of a rectangle from -50 to 50, kept from the top, runs from 0 to 50.
    EXPECT_FLOAT_EQ(p[0].y, 0.0f);
    EXPECT_FLOAT_EQ(p[2].y, 50.0f);
    p = platform::FillPolygon(r, static_cast<int>(FillMethod::Horizontal), 0.25f, 0, true, fan);
    // A quarter of 200 from the left edge at -100 ends at -50.
    EXPECT_FLOAT_EQ(p[2].x, -50.0f);
    // A quarter swept clockwise from the top lies in the top-right quarter.
    p = platform::FillPolygon(r, static_cast<int>(FillMethod::Radial), 0.25f, 2, true, fan);
    ASSERT_TRUE(fan);
    // The rectangle is centred on the origin, so its top-right quarter is where neither coordinate
    // is negative. The small slack takes up rounding in the sweep's end point.
    for (const vec2& q : p) {
        EXPECT_GE(q.x, -1e-3f);
        EXPECT_GE(q.y, -1e-3f);
    }
}

TEST_F(UiPainterTest, ButtonsStandOnALipAndGreyOutWhenTheyCannotBePressed) {
    auto& canvas = MakeCanvas();
    auto& rt = MakeRect(canvas.Owner(), "Play", vec2(0), vec2(300, 120));
    auto& image = rt.Owner().AddComponent<engine::Image>();
    image.sprite = Shape(engine::SpriteShape::Rounded, 30.0f);
    image.color = vec4(0.2f, 0.8f, 0.4f, 1.0f);
    auto& button = rt.Owner().AddComponent<engine::Button>();
    Paint();
    const auto& v = batch.Vertices();
    // One image gives two quads here, because the button on the same object adds the lip.
    ASSERT_EQ(v.size(), 12u);
    // The lip first, lower and darker; then the face.
    EXPECT_LT(v[0].position.y, v[6].position.y);
    EXPECT_LT(v[0].color.y, v[6].color.y);
    EXPECT_EQ(v[6].color, image.color);
    button.interactable = false;
    Paint();
    // Vertex 6 is still the first of the face, as the lip is painted before it; the face loses
    // some of its opacity.
    EXPECT_LT(batch.Vertices()[6].color.w, 1.0f);
}

TEST_F(UiPainterTest, TextsAreDrawnWithTheFontAtlasAndLightTextGetsARim) {
    auto& canvas = MakeCanvas();
    auto& rt = MakeRect(canvas.Owner(), "Money", vec2(0), vec2(600, 120));
    auto& text = rt.Owner().AddComponent<engine::Text>();
    text.text = "1250";
    text.fontSize = 90.0f;
    text.color = vec4(1.0f);
    Paint();
    // The rim and the glyphs come from the same atlas, so changing between them starts no new
    // command.
    ASSERT_EQ(batch.Commands().size(), 1u);
    EXPECT_EQ(batch.Commands()[0].texture, 9u);
    EXPECT_EQ(batch.Vertices().size(), 2u * 4u * 6u) << "four glyphs and their rim";
    // The painter's count includes the rim's copies, four glyphs drawn twice.
    EXPECT_EQ(painter.Stats().glyphs, 8u);
    text.color = vec4(0.1f, 0.1f, 0.1f, 1.0f);
    Paint();
    // Dark text gets no rim, so the quads are halved: 24 vertices instead of 48.
    EXPECT_EQ(batch.Vertices().size(), 4u * 6u);
    text.SetEnabled(false);
    Paint();
    EXPECT_TRUE(batch.Vertices().empty());
}

TEST_F(UiPainterTest, HiddenAndDisabledThingsAreNotDrawn) {
    auto& canvas = MakeCanvas();
    auto& a = MakeRect(canvas.Owner(), "A", vec2(0), vec2(100)).Owner().AddComponent<engine::Image>();
    auto& b = MakeRect(canvas.Owner(), "B", vec2(0), vec2(100)).Owner().AddComponent<engine::Image>();
    Paint();
    EXPECT_EQ(batch.Vertices().size(), 12u);
    b.color.w = 0.0f;
    Paint();
    EXPECT_EQ(batch.Vertices().size(), 6u) << "a fully transparent image costs nothing";
    a.SetEnabled(false);
    Paint();
    EXPECT_TRUE(batch.Vertices().empty());
    // Image A stays disabled, so B has to be visible again here; otherwise the empty batch below
    // would say nothing about the canvas.
    b.color.w = 1.0f;
    canvas.SetEnabled(false);
    Paint();
    EXPECT_TRUE(batch.Vertices().empty());
}

TEST_F(UiPainterTest, TheRestingJoystickIsLeftOutWhileTheFloatingOneIsDrawn) {
    auto& canvas = MakeCanvas();
    MakeRect(canvas.Owner(), "Panel", vec2(0), vec2(100)).Owner().AddComponent<engine::Image>();
    auto& stick = MakeRect(canvas.Owner(), "Joystick", vec2(0, -700), vec2(300));
    stick.Owner().AddComponent<engine::Image>();
    stick.Owner().AddComponent<engine::Joystick>();
    // The knob is a child of the stick and carries no Joystick of its own, so leaving it out shows
    // that hiding reaches down to the children.
    MakeRect(stick.Owner(), "Handle", vec2(0), vec2(120)).Owner().AddComponent<engine::Image>();
    Paint();
    // Panel, base and knob, six vertices each.
    EXPECT_EQ(batch.Vertices().size(), 18u);
    Paint(true);
    EXPECT_EQ(batch.Vertices().size(), 6u) << "the base and its knob both go; the rest stays";
}

TEST_F(UiPainterTest, RowsUnderAMaskAreClippedToIt) {
    auto& canvas = MakeCanvas();
    auto& view = MakeRect(canvas.Owner(), "View", vec2(0), vec2(400, 400));
    view.Owner().AddComponent<engine::RectMask>();
    MakeRect(view.Owner(), "Row", vec2(0, 300), vec2(400, 100)).Owner().AddComponent<engine::Image>();
    Paint();
    // The row spans 250 to 350 above the middle while the mask ends at 200, so none of it would
    // show. It still has to be in the batch with its clip rectangle: hiding it is left to the
    // clipping.
    ASSERT_EQ(batch.Commands().size(), 1u);
    const auto& c = batch.Commands()[0];
    EXPECT_TRUE(c.clipped);
    EXPECT_NEAR(c.clipMin.x, 540 - 200, 1e-3f);
    EXPECT_NEAR(c.clipMax.y, 960 + 200, 1e-3f);
}

TEST_F(UiPainterTest, WorldSpaceTextIsProjectedWhereTheCameraSeesIt) {
    engine::SceneObject& camObject = world.CreateObject("Camera");
    camObject.SetPosition(vec3(0, 5, -10));
    camObject.LookAt(vec3(0, 2, 0));
    auto& cam = camObject.AddComponent<engine::Camera>();
    cam.isMain = true;
    engine::SceneObject& labelRoot = world.CreateObject("Label");
    labelRoot.SetLocalPosition(vec3(0, 2, 0));
    // At a hundredth, the label's 300 x 100 units are 3 x 1 metres in the world.
    labelRoot.SetLocalScale(vec3(0.01f));
    auto& c = labelRoot.AddComponent<engine::Canvas>();
    c.renderMode = engine::CanvasRenderMode::WorldSpace;
    labelRoot.AddComponent<engine::RectTransform>().sizeDelta = vec2(300, 100);
    auto& rt = MakeRect(labelRoot, "Count", vec2(0), vec2(300, 100));
    auto& text = rt.Owner().AddComponent<engine::Text>();
    text.text = "3 / 4";
    text.color = vec4(0.1f, 0.1f, 0.1f, 1);
    world.UI().UpdateLayout();
    batch.Clear();
    const float aspect = kScreen.x / kScreen.y;
    painter.Paint(world, kScreen, cam.ProjectionMatrix(aspect) * cam.ViewMatrix(), batch);
    ASSERT_FALSE(batch.Vertices().empty());
    vec2 lo(1e9f), hi(-1e9f);
    for (const auto& v : batch.Vertices()) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    const vec3 expected = cam.WorldToScreenPoint(vec3(0, 2, 0), kScreen);
    // The tolerances are wide because the bounds are those of the glyph quads, which need not lie
    // evenly round the label's middle.
    EXPECT_NEAR((lo.x + hi.x) * 0.5f, expected.x, 25.0f);
    EXPECT_NEAR((lo.y + hi.y) * 0.5f, expected.y, 40.0f);
    // Three metres of label ten metres away: a good part of the screen's width, not all of it.
    EXPECT_GT(hi.x - lo.x, 100.0f);
    EXPECT_LT(hi.x - lo.x, 1080.0f);

    // Behind the camera it is not drawn at all.
    camObject.SetPosition(vec3(0, 2, 10));
    // The camera now stands at z = 10 and looks away from the label at z = 0. Both matrices are
    // taken again below; the layout is not, since the label has not moved.
    camObject.LookAt(vec3(0, 2, 20));
    batch.Clear();
    painter.Paint(world, kScreen, cam.ProjectionMatrix(aspect) * cam.ViewMatrix(), batch);
    EXPECT_TRUE(batch.Vertices().empty());
}

TEST(LabelShiftTest, KeepsALabelInsideTheScreenAndOffTheButtons) {
    const vec2 screen(1000.0f, 2000.0f);
    const float margin = 10.0f;
    const std::vector<UIRect> none;
    const std::vector<UIRect> corner{UIRect{vec2(850, 1700), vec2(990, 1840)}};
    // Leaves 15 pixels free below and above. The 40-pixel-high label used with it could not fit
    // there even without a margin.
    const std::vector<UIRect> wide{UIRect{vec2(0, 15), vec2(1000, 1985)}};
    // The top bar: the money pill at the left and the level text beside it.
    const std::vector<UIRect> topBar{UIRect{vec2(20, 1880), vec2(300, 1970)},
                                     UIRect{vec2(400, 1890), vec2(600, 1960)}};
    struct Case {
        const char* what;
        vec2 min, max;
        const std::vector<UIRect>* avoid;
        bool shown;
        vec2 shift;
    };
    // The margin is kept from the screen's edges and from the rectangles alike. Over the right
    // edge, 1100 has to come down to 990, a shift of -110. Under the button, the top at 1730 has
    // to reach 1700 - 10, a shift of -40. In the edge case the label first moves 40 left, and then
    // going up to 1850 costs 90 while going down costs 100. A label whose middle is off the screen
    // is hidden, not dragged back.
    const Case cases[] = {
        {"inside, nothing in the way", vec2(100, 100), vec2(300, 160), &none, true, vec2(0)},
        {"over the right edge", vec2(900, 500), vec2(1100, 560), &none, true, vec2(-110, 0)},
        {"under the bottom edge", vec2(400, -20), vec2(600, 40), &none, true, vec2(0, 30)},
        {"middle off the screen", vec2(950, 500), vec2(1150, 560), &none, false, vec2(0)},
        {"wider than the screen", vec2(-100, 500), vec2(1100, 560), &none, false, vec2(0)},
        // Under the button's lower edge: the nearest way out (the margin kept) is down.
        {"under a button", vec2(820, 1690), vec2(980, 1730), &corner, true, vec2(0, -40)},
        // Pushed in from the edge onto the button, then over it, the shortest way out.
        {"edge then button", vec2(930, 1760), vec2(1030, 1790), &corner, true, vec2(-40, 90)},
        // Pushed in from the top onto the pill's right end; right off the pill is shorter but lands
        // under the level text (and off that, back on the pill), so it goes down, clear of both.
        {"under the top bar", vec2(250, 1950), vec2(450, 2010), &topBar, true, vec2(0, -140)},
        // No way out that stays on the screen: a button across the whole width.
        {"no room", vec2(400, 1000), vec2(600, 1040), &wide, false, vec2(0)},
    };
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a shift left unwritten for a label that need not
        // move is noticed.
        vec2 shift(-1.0f);
        EXPECT_EQ(platform::LabelShift(c.min, c.max, screen, margin, *c.avoid, shift), c.shown) << c.what;
        // For a hidden label the shift is not checked.
        if (!c.shown) continue;
        EXPECT_NEAR(shift.x, c.shift.x, 0.01f) << c.what;
        EXPECT_NEAR(shift.y, c.shift.y, 0.01f) << c.what;
        // Wherever it went, it is inside and clear of every button.
        const vec2 a = c.min + shift;
        const vec2 z = c.max + shift;
        EXPECT_TRUE(a.x >= margin - 0.01f && a.y >= margin - 0.01f && z.x <= screen.x - margin + 0.01f &&
                    z.y <= screen.y - margin + 0.01f)
            << c.what;
        // Two rectangles are apart if one lies fully to one side of the other on either axis;
        // sharing an edge is allowed.
        for (const UIRect& b : *c.avoid)
            EXPECT_TRUE(a.x >= b.max.x || z.x <= b.min.x || a.y >= b.max.y || z.y <= b.min.y) << c.what;
    }
}

TEST(LabelShiftTest, KeepsLabelsOffEachOtherInTheOrderTheyStand) {
    const vec2 screen(1000.0f, 2000.0f);
    const float margin = 10.0f;
    const std::vector<UIRect> none;
    const std::vector<UIRect> corner{UIRect{vec2(850, 1700), vec2(990, 1840)}};
    // A label as the painter sees it: its rectangle, its distance from the camera and its place.
    struct In {
        vec2 min, max;
        float depth;
        // The anchor's x in the world, which settles who goes first when two labels are equally
        // far from the camera.
        float x;
        bool interactive;
    };
    struct Out {
        bool shown;
        vec2 shift;
    };
    struct Case {
        const char* what;
        std::vector<In> labels;
        const std::vector<UIRect>* hud;
        // In the order of `labels`, not in the order they are placed.
        std::vector<Out> expected;
    };
    // Labels are placed one after another, and one already placed is an obstacle for those after
    // it. Interactive labels go first, then nearer ones, then those further left. In the first
    // overlap the far label's bottom at 130 must rise to 160 plus the margin of 10, a shift of 40.
    // In the pile the second label ends up at 570 to 630; the third would land there too with a
    // shift of 50, so it goes down to 490 instead, a shift of -90.
    const Case cases[] = {
        {"apart already",
         {{vec2(100, 100), vec2(300, 160), 5, 0, false}, {vec2(400, 100), vec2(600, 160), 6, 0, false}},
         &none,
         {{true, vec2(0)}, {true, vec2(0)}}},
        // Two price pads side by side: the far one goes the short way, up over the near one.
        {"overlapping, the far one moves",
         {{vec2(100, 100), vec2(300, 160), 5, 0, false}, {vec2(250, 130), vec2(450, 190), 6, 0, false}},
         &none,
         {{true, vec2(0)}, {true, vec2(0, 40)}}},
        // The same two given the other way round: the near one still keeps its place.
        {"overlapping, given far first",
         {{vec2(250, 130), vec2(450, 190), 6, 0, false}, {vec2(100, 100), vec2(300, 160), 5, 0, false}},
         &none,
         {{true, vec2(0, 40)}, {true, vec2(0)}}},
        // As far from the camera: the one further left in the world keeps its place.
        {"as far, by world position",
         {{vec2(150, 100), vec2(350, 160), 5, 2, false}, {vec2(100, 110), vec2(300, 170), 5, 1, false}},
         &none,
         {{true, vec2(0, -60)}, {true, vec2(0)}}},
        // Three in a pile: the second goes up over the first; up would put the third on the
        // second, so it goes down under the first.
        {"three in a pile",
         {{vec2(400, 500), vec2(600, 560), 1, 0, false},
          {vec2(410, 510), vec2(610, 570), 2, 0, false},
          {vec2(420, 520), vec2(620, 580), 3, 0, false}},
         &none,
         {{true, vec2(0)}, {true, vec2(0, 60)}, {true, vec2(0, -90)}}},
        // A label with a button stays where the pointer finds it, even behind another.
        {"a button label stays",
         {{vec2(100, 100), vec2(300, 160), 9, 0, true}, {vec2(120, 120), vec2(320, 180), 1, 0, false}},
         &none,
         {{true, vec2(0)}, {true, vec2(0, 50)}}},
        // Down off the button is shortest but lands on the label placed first; left clears both.
        {"the display, then a label",
         {{vec2(820, 1630), vec2(980, 1670), 1, 0, false}, {vec2(820, 1690), vec2(980, 1730), 2, 0, false}},
         &corner,
         {{true, vec2(0)}, {true, vec2(-140, 0)}}},
        // A label squeezed between the screen's edges and one as big as the screen has no room.
        {"no room left",
         {{vec2(10, 10), vec2(990, 1990), 1, 0, false}, {vec2(400, 1000), vec2(600, 1040), 2, 0, false}},
         &none,
         {{true, vec2(0)}, {false, vec2(0)}}},
        // One hidden for being off the screen takes no room from the others.
        {"an off-screen label takes no room",
         {{vec2(-300, 100), vec2(-100, 160), 1, 0, false}, {vec2(10, 100), vec2(210, 160), 2, 0, false}},
         &none,
         {{false, vec2(0)}, {true, vec2(0)}}},
    };
    // Both lists are handed to PlaceLabels again for each case without being cleared here, so what
    // an earlier case left in them must not affect the next result.
    std::vector<UIRect> obstacles;
    std::vector<std::size_t> order;
    for (const Case& c : cases) {
        std::vector<platform::LabelBox> boxes;
        for (const In& in : c.labels) {
            platform::LabelBox b;
            b.min = in.min;
            b.max = in.max;
            b.depth = in.depth;
            b.anchor = vec3(in.x, 0, 0);
            b.interactive = in.interactive;
            // Set to a value no case expects, so a label that stays put must have its shift
            // written as zero.
            b.shift = vec2(-1.0f);
            boxes.push_back(b);
        }
        platform::PlaceLabels(boxes, screen, margin, *c.hud, obstacles, order);
        ASSERT_EQ(boxes.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            // Read by input index: however the labels are sorted for placing, the boxes themselves
            // must keep their order.
            EXPECT_EQ(!boxes[i].hidden, c.expected[i].shown) << c.what << ", label " << i;
            if (boxes[i].hidden) continue;
            EXPECT_NEAR(boxes[i].shift.x, c.expected[i].shift.x, 0.01f) << c.what << ", label " << i;
            EXPECT_NEAR(boxes[i].shift.y, c.expected[i].shift.y, 0.01f) << c.what << ", label " << i;
        }
        // Whatever moved, no two shown labels overlap, and none covers the display.
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].hidden) continue;
            const vec2 a = boxes[i].min + boxes[i].shift;
            const vec2 z = boxes[i].max + boxes[i].shift;
            for (const UIRect& b : *c.hud)
                EXPECT_TRUE(a.x >= b.max.x || z.x <= b.min.x || a.y >= b.max.y || z.y <= b.min.y) << c.what;
            // Starting after i checks each pair once and never a label against itself.
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                if (boxes[j].hidden) continue;
                const vec2 p = boxes[j].min + boxes[j].shift;
                const vec2 q = boxes[j].max + boxes[j].shift;
                EXPECT_TRUE(a.x >= q.x || z.x <= p.x || a.y >= q.y || z.y <= p.y)
                    << c.what << ", " << i << " and " << j;
            }
        }
    }
}

TEST_F(UiPainterTest, WorldSpaceLabelsStayOnTheScreenAndOutFromUnderTheHud) {
    engine::SceneObject& camObject = world.CreateObject("Camera");
    camObject.SetPosition(vec3(0, 5, -10));
    camObject.LookAt(vec3(0, 2, 0));
    auto& cam = camObject.AddComponent<engine::Camera>();
    cam.isMain = true;
    // A heads-up button at the top right, as the vibration switch is.
    engine::Canvas& hud = MakeCanvas();
    auto& buttonRect = MakeRect(hud.Owner(), "Switch", vec2(0), vec2(160, 160));
    // With both anchors in the top right corner, the offset below puts the middle at (970, 1670),
    // so the switch covers 890 to 1050 across and 1590 to 1750 up.
    buttonRect.anchorMin = buttonRect.anchorMax = vec2(1, 1);
    buttonRect.anchoredPosition = vec2(-110, -250);
    buttonRect.Owner().AddComponent<engine::Image>().color = vec4(0.2f, 0.4f, 0.9f, 1);
    buttonRect.Owner().AddComponent<engine::Button>();
    // The top bar: the money pill (a plain image, no button) and the level text beside it.
    auto& pillRect = MakeRect(hud.Owner(), "Money", vec2(150, -80), vec2(240, 90));
    pillRect.anchorMin = pillRect.anchorMax = vec2(0, 1);
    pillRect.Owner().AddComponent<engine::Image>().color = vec4(0.1f, 0.1f, 0.1f, 0.8f);
    auto& levelRect = MakeRect(hud.Owner(), "Level", vec2(0, -80), vec2(200, 70));
    levelRect.anchorMin = levelRect.anchorMax = vec2(0.5f, 1);
    auto& level = levelRect.Owner().AddComponent<engine::Text>();
    level.text = "Level 3";
    level.fontSize = 40.0f;
    // The grey keeps the text's red well under 0.9, the value by which the label's vertices are
    // told from the rest further down.
    level.color = vec4(0.5f, 0.5f, 0.5f, 1);
    // A see-through touch area shows nothing, so labels need not keep clear of it.
    auto& touchRect = MakeRect(hud.Owner(), "Touch", vec2(0, 700), vec2(400, 400));
    touchRect.anchorMin = touchRect.anchorMax = vec2(0.5f, 0);
    // The area is white with no opacity. Its red would pass for the label's if it were painted, so
    // the bounds below also depend on it leaving no vertices.
    touchRect.Owner().AddComponent<engine::Image>().color = vec4(1, 1, 1, 0);
    engine::SceneObject& labelRoot = world.CreateObject("Price");
    labelRoot.SetLocalScale(vec3(0.01f));
    auto& c = labelRoot.AddComponent<engine::Canvas>();
    c.renderMode = engine::CanvasRenderMode::WorldSpace;
    labelRoot.AddComponent<engine::RectTransform>().sizeDelta = vec2(200, 80);
    auto& rt = MakeRect(labelRoot, "Back", vec2(0), vec2(200, 80));
    rt.Owner().AddComponent<engine::Image>().color = vec4(1, 0.8f, 0.2f, 1);
    const float aspect = kScreen.x / kScreen.y;
    // The camera stands still through all the cases, so one matrix serves them all; only the label
    // moves.
    const engine::mat4 viewProjection = cam.ProjectionMatrix(aspect) * cam.ViewMatrix();
    // The label's quad among the batch's vertices: the ones that are not the button's.
    const UIRect button{vec2(kScreen.x - 110 - 80, kScreen.y - 250 - 80),
                        vec2(kScreen.x - 110 + 80, kScreen.y - 250 + 80)};
    // The same rectangles as laid out above, worked out by hand: the pill's middle is 150 from the
    // left and 80 from the top, and it is 240 x 90.
    const UIRect pill{vec2(30, kScreen.y - 125), vec2(270, kScreen.y - 35)};
    const UIRect levelText{vec2(kScreen.x * 0.5f - 100, kScreen.y - 115),
                           vec2(kScreen.x * 0.5f + 100, kScreen.y - 45)};
    const UIRect hudPieces[] = {button, pill, levelText};
    // Picks out the label by its strong red and returns false if no such vertex was painted. The
    // bounds then keep their starting values and must not be used.
    auto labelBounds = [&](vec2& lo, vec2& hi) {
        lo = vec2(1e9f);
        hi = vec2(-1e9f);
        int n = 0;
        for (const auto& v : batch.Vertices())
            if (v.color.x > 0.9f) {
                lo = glm::min(lo, v.position);
                hi = glm::max(hi, v.position);
                ++n;
            }
        return n > 0;
    };
    struct Case {
        const char* what;
        // The place asked for before the painter moves anything; the label's middle is brought
        // there by the search below.
        vec2 nearScreen; // where the label's middle would be, in screen pixels
        bool shown;
        bool moved;
    };
    // The see-through area covers 340 to 740 across and 500 to 900 up, so the label aimed at (540,
    // 700) lies inside it and still has to stay where it is.
    const Case cases[] = {
        {"across the right edge", vec2(kScreen.x - 20.0f, 900.0f), true, true},
        {"under the button", vec2(button.Center().x - 30.0f, button.Center().y - 20.0f), true, true},
        {"under the money pill", vec2(pill.Center().x + 20.0f, pill.Center().y), true, true},
        {"under the level text", vec2(levelText.Center().x, levelText.Center().y - 10.0f), true, true},
        {"over the see-through area", vec2(kScreen.x * 0.5f, 700.0f), true, false},
        {"far off the screen", vec2(kScreen.x + 400.0f, 900.0f), false, false},
    };
    for (const Case& k : cases) {
        // Put the label where the camera shows it at that point, found by the camera's own mapping.
        vec3 at(0.0f, 2.0f, 0.0f);
        // Measures how many pixels a step of 0.01 metres makes along x and along y, then moves by
        // the remaining error at that rate. If 0.01 metres make 2 pixels and 100 are missing, the
        // step is 0.5 metres. It is repeated because the rate changes with the distance from the
        // tilted camera, which moving up or down alters.
        for (int i = 0; i < 20; ++i) {
            const vec3 p = cam.WorldToScreenPoint(at, kScreen);
            const float perX = cam.WorldToScreenPoint(at + vec3(0.01f, 0, 0), kScreen).x - p.x;
            const float perY = cam.WorldToScreenPoint(at + vec3(0, 0.01f, 0), kScreen).y - p.y;
            at.x += (k.nearScreen.x - p.x) * 0.01f / perX;
            at.y += (k.nearScreen.y - p.y) * 0.01f / perY;
        }
        labelRoot.SetLocalPosition(at);
        const vec3 expected = cam.WorldToScreenPoint(at, kScreen);
        // Makes sure the search arrived; otherwise a case would test another spot than the one it
        // names.
        ASSERT_NEAR(expected.x, k.nearScreen.x, 3.0f) << k.what;
        // The label's root has moved, so its layout has to be updated before it is painted again.
        world.UI().UpdateLayout();
        batch.Clear();
        painter.Paint(world, kScreen, viewProjection, batch);
        vec2 lo, hi;
        const bool drawn = labelBounds(lo, hi);
        EXPECT_EQ(drawn, k.shown) << k.what;
        if (!drawn) {
            // One, however many cases ran before: the counts are those of the latest paint and do
            // not add up.
            EXPECT_EQ(painter.Stats().labelsHidden, 1u) << k.what;
            continue;
        }
        EXPECT_GE(lo.x, 0.0f) << k.what;
        EXPECT_LE(hi.x, kScreen.x) << k.what;
        EXPECT_GE(lo.y, 0.0f) << k.what;
        EXPECT_LE(hi.y, kScreen.y) << k.what;
        // Checked against what was painted, not against the shift the painter worked out, so a
        // wrong projection or layout would show here as well.
        for (const UIRect& b : hudPieces)
            EXPECT_TRUE(lo.x >= b.max.x || hi.x <= b.min.x || lo.y >= b.max.y || hi.y <= b.min.y)
                << k.what << ": " << lo.x << "," << lo.y << " - " << hi.x << "," << hi.y;
        // A label that was in nobody's way must not be counted as moved.
        EXPECT_EQ(painter.Stats().labelsMoved, k.moved ? 1u : 0u) << k.what;
    }
}

TEST_F(UiPainterTest, BatchKeepsOneCommandUntilTheTextureOrClipChanges) {
    // A batch of its own, so nothing the painter does can add commands; the vertices' contents do
    // not matter.
    Batch2D b;
    Vertex2D v;
    b.AddQuad(v, v, v, v);
    b.AddQuad(v, v, v, v);
    EXPECT_EQ(b.Commands().size(), 1u);
    b.SetTexture(3);
    b.AddTriangle(v, v, v);
    b.SetClip(true, vec2(0), vec2(10));
    b.AddTriangle(v, v, v);
    // Setting the same clip rectangle again changes nothing, so the next triangle joins the
    // running command.
    b.SetClip(true, vec2(0), vec2(10));
    b.AddTriangle(v, v, v);
    ASSERT_EQ(b.Commands().size(), 3u);
    EXPECT_EQ(b.Commands()[0].vertexCount, 12u);
    // The two quads take 12 vertices and the triangle with texture 3 takes 3, so the clipped
    // command starts at 15 and holds the last two triangles.
    EXPECT_EQ(b.Commands()[2].firstVertex, 15u);
    EXPECT_EQ(b.Commands()[2].vertexCount, 6u);
}

} // namespace
