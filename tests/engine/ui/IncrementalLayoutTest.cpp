// The layout keeps what it computed for a rectangle until something it depends on changes; these
// tests change one thing at a time and compare every laid-out rectangle, in that same frame, with
// one computed from scratch (RectTransform::ScreenRect), and the element list with the tree.
#include "UIFixture.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UITweens.h"
#include "engine/ui/VerticalLayoutGroup.h"

#include <functional>
#include <vector>

using namespace engine;
using ui_testing::kFrame;

namespace {

struct IncrementalLayoutTest : ui_testing::UITest {
    // A screen canvas of three panels, each with a fixed leaf and one stretched across its
    // panel; the last panel clips its leaves. A world-space label rides on a car in front of the
    // main camera.
    Canvas& screen = MakeCanvas("Screen");
    std::vector<RectTransform*> panels;
    std::vector<RectTransform*> leaves;    // fixed size, one a panel
    std::vector<RectTransform*> stretched; // anchored to their panel's edges, one a panel
    SceneObject& car = world.CreateObject("Car");
    Canvas* label = nullptr;
    RectTransform* labelRect = nullptr;
    Camera* camera = nullptr;

    IncrementalLayoutTest() {
        for (int i = 0; i < 3; ++i) {
            auto& panel = MakeRect(screen.Owner(), "Panel" + std::to_string(i), vec2(0, 400.0f - 400.0f * i),
                                   vec2(600, 300));
            panel.Owner().AddComponent<Image>();
            auto& leaf = MakeRect(panel.Owner(), "Leaf", vec2(-100, 0), vec2(120, 80));
            leaf.Owner().AddComponent<Image>();
            auto& wide = MakeRect(panel.Owner(), "Wide", vec2(0, -20), vec2(-40, 60));
            wide.SetAnchors(vec2(0, 0), vec2(1, 0));
            wide.pivot = vec2(0.5f, 0);
            wide.Owner().AddComponent<Text>().text = "wide";
            panels.push_back(&panel);
            leaves.push_back(&leaf);
            stretched.push_back(&wide);
        }
        panels[2]->Owner().AddComponent<RectMask>().SetEnabled(false);

        SceneObject& eye = world.CreateObject("Camera");
        camera = &eye.AddComponent<Camera>();
        camera->isMain = true;
        eye.SetLocalPosition(vec3(0, 0, -10));
        car.SetLocalPosition(vec3(1, 0, 0));
        SceneObject& labelObject = world.CreateObject("Label", &car);
        label = &labelObject.AddComponent<Canvas>();
        label->renderMode = CanvasRenderMode::WorldSpace;
        labelRect = &labelObject.AddComponent<RectTransform>();
        labelRect->sizeDelta = vec2(200, 100);
        labelObject.SetLocalScale(vec3(0.01f));
        auto& text = MakeRect(labelObject, "Price", vec2(0), vec2(180, 80));
        text.Owner().AddComponent<Text>().text = "$100";
        world.Step(kFrame);
    }

    RectTransform& Price() { return *label->Owner().GetChild(0)->GetComponent<RectTransform>(); }

    // What a layout from scratch draws: world-space canvases first, then screen ones; in each,
    // every active object with an enabled picture or label, parents before children.
    std::vector<const SceneObject*> ExpectedElements() const {
        std::vector<const SceneObject*> out;
        std::function<void(const SceneObject&)> walk = [&](const SceneObject& o) {
            const Image* image = o.GetComponent<Image>();
            const Text* text = o.GetComponent<Text>();
            if ((image && image->IsEnabled()) || (text && text->IsEnabled())) out.push_back(&o);
            for (const SceneObject* child : o.Children())
                if (child->ActiveInHierarchy()) walk(*child);
        };
        for (const Canvas* c : {label, &screen})
            if (c->IsActiveAndEnabled()) walk(c->Owner());
        return out;
    }

    static bool UnderEnabledMask(const SceneObject& o) {
        for (const SceneObject* p = o.Parent(); p; p = p->Parent())
            if (const RectMask* m = p->GetComponent<RectMask>(); m && m->IsEnabled()) return true;
        return false;
    }

    // Every element where a layout from scratch would put it, in the tree's order.
    void ExpectLaidOutAfresh() {
        const std::vector<const SceneObject*> expected = ExpectedElements();
        const auto& elements = world.UI().Elements();
        ASSERT_EQ(elements.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const UIElement& e = elements[i];
            ASSERT_EQ(e.object.Get(), expected[i]) << "element " << i;
            SCOPED_TRACE(e.object->Path());
            EXPECT_EQ(e.clipped, UnderEnabledMask(*e.object));
            const RectTransform* rt = e.object->GetComponent<RectTransform>();
            ASSERT_NE(rt, nullptr);
            const ScreenQuad want = rt->ScreenRect(world.input.screenSize);
            ASSERT_EQ(e.quad.visible, want.visible);
            for (std::size_t k = 0; k < 4; ++k) {
                EXPECT_NEAR(e.quad.corners[k].x, want.corners[k].x, 0.01f) << "corner " << k;
                EXPECT_NEAR(e.quad.corners[k].y, want.corners[k].y, 0.01f) << "corner " << k;
            }
        }
    }

    ScreenQuad QuadOf(const SceneObject& o) {
        const UIElement* e = world.UI().ElementOf(o);
        return e ? e->quad : ScreenQuad{};
    }
};

struct Change {
    const char* name;
    std::function<void(IncrementalLayoutTest&)> apply;
    // The object whose rectangle must have moved on screen (null: none need move).
    std::function<const SceneObject*(IncrementalLayoutTest&)> moved;
};

} // namespace

TEST_F(IncrementalLayoutTest, EveryChangeIsLaidOutInTheFrameItHappens) {
    const std::vector<Change> changes = {
        {"a script sets a leaf's anchored position",
         [](IncrementalLayoutTest& t) { t.leaves[1]->anchoredPosition += vec2(30, 0); },
         [](IncrementalLayoutTest& t) { return &t.leaves[1]->Owner(); }},
        {"a panel widens and its stretched row follows", [](IncrementalLayoutTest& t) { t.panels[0]->sizeDelta.x += 100; },
         [](IncrementalLayoutTest& t) { return &t.stretched[0]->Owner(); }},
        {"a leaf moved through its transform",
         [](IncrementalLayoutTest& t) { t.leaves[0]->Owner().SetLocalPosition(t.leaves[0]->Owner().LocalPosition() + vec3(0, 25, 0)); },
         [](IncrementalLayoutTest& t) { return &t.leaves[0]->Owner(); }},
        {"a panel is scaled", [](IncrementalLayoutTest& t) { t.panels[1]->Owner().SetLocalScale(vec3(1.5f)); },
         [](IncrementalLayoutTest& t) { return &t.leaves[1]->Owner(); }},
        {"a panel is turned", [](IncrementalLayoutTest& t) { t.panels[1]->Owner().SetLocalEulerAngles(vec3(0, 0, 20)); },
         [](IncrementalLayoutTest& t) { return &t.stretched[1]->Owner(); }},
        {"a leaf's pivot changes", [](IncrementalLayoutTest& t) { t.leaves[2]->pivot = vec2(0, 0); },
         [](IncrementalLayoutTest& t) { return &t.leaves[2]->Owner(); }},
        {"a leaf's anchors change", [](IncrementalLayoutTest& t) { t.leaves[2]->SetAnchors(vec2(1, 1), vec2(1, 1)); },
         [](IncrementalLayoutTest& t) { return &t.leaves[2]->Owner(); }},
        {"the window turns to landscape", [](IncrementalLayoutTest& t) { t.world.input.screenSize = vec2(1920, 1080); },
         [](IncrementalLayoutTest& t) { return &t.leaves[0]->Owner(); }},
        {"the car carrying a world-space label drives on",
         [](IncrementalLayoutTest& t) { t.car.SetLocalPosition(t.car.LocalPosition() + vec3(0.5f, 0, 0)); },
         [](IncrementalLayoutTest& t) { return &t.Price().Owner(); }},
        {"the camera turns", [](IncrementalLayoutTest& t) { t.camera->Owner().SetLocalEulerAngles(vec3(0, 5, 0)); },
         [](IncrementalLayoutTest& t) { return &t.Price().Owner(); }},
        {"the label's canvas is resized", [](IncrementalLayoutTest& t) { t.labelRect->sizeDelta = vec2(400, 100); }, nullptr},
        {"a leaf moves in the frame an object elsewhere is created and another switched off",
         [](IncrementalLayoutTest& t) {
             t.world.CreateObject("Elsewhere");
             t.car.SetActive(false);
             t.leaves[1]->anchoredPosition += vec2(0, 15);
         },
         [](IncrementalLayoutTest& t) { return &t.leaves[1]->Owner(); }},
        {"the car is switched on again", [](IncrementalLayoutTest& t) { t.car.SetActive(true); }, nullptr},
        {"the first panel is hidden", [](IncrementalLayoutTest& t) { t.panels[0]->Owner().SetActive(false); }, nullptr},
        {"a leaf of a later panel moves while the first is hidden",
         [](IncrementalLayoutTest& t) { t.leaves[2]->anchoredPosition += vec2(0, 40); },
         [](IncrementalLayoutTest& t) { return &t.leaves[2]->Owner(); }},
        {"the first panel is shown again", [](IncrementalLayoutTest& t) { t.panels[0]->Owner().SetActive(true); }, nullptr},
        {"the last panel is drawn first", [](IncrementalLayoutTest& t) { t.panels[2]->Owner().SetSiblingIndex(0); }, nullptr},
        {"a picture is switched off", [](IncrementalLayoutTest& t) { t.leaves[1]->Owner().GetComponent<Image>()->SetEnabled(false); },
         nullptr},
        {"the picture is switched on", [](IncrementalLayoutTest& t) { t.leaves[1]->Owner().GetComponent<Image>()->SetEnabled(true); },
         nullptr},
        {"a panel starts clipping its rows",
         [](IncrementalLayoutTest& t) { t.panels[2]->Owner().GetComponent<RectMask>()->SetEnabled(true); }, nullptr},
        {"a leaf of the clipping panel moves, alone in its frame",
         [](IncrementalLayoutTest& t) { t.leaves[2]->anchoredPosition += vec2(15, 0); },
         [](IncrementalLayoutTest& t) { return &t.leaves[2]->Owner(); }},
        {"a stretched row of the clipping panel grows",
         [](IncrementalLayoutTest& t) { t.stretched[2]->sizeDelta.y += 30; },
         [](IncrementalLayoutTest& t) { return &t.stretched[2]->Owner(); }},
        {"a leaf moves to another panel",
         [](IncrementalLayoutTest& t) { t.leaves[0]->Owner().SetParent(&t.panels[1]->Owner(), false); },
         [](IncrementalLayoutTest& t) { return &t.leaves[0]->Owner(); }},
        {"the label's canvas is switched off", [](IncrementalLayoutTest& t) { t.label->SetEnabled(false); }, nullptr},
    };
    ExpectLaidOutAfresh();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const SceneObject* watched = change.moved ? change.moved(*this) : nullptr;
        const ScreenQuad before = watched ? QuadOf(*watched) : ScreenQuad{};
        change.apply(*this);
        world.Step(kFrame);
        ExpectLaidOutAfresh();
        if (watched) {
            const ScreenQuad after = QuadOf(*watched);
            EXPECT_TRUE(after.corners != before.corners) << "the watched rectangle did not move";
        }
        // A frame in which nothing changes keeps every rectangle where it is.
        world.Step(kFrame);
        ExpectLaidOutAfresh();
    }
}

TEST_F(IncrementalLayoutTest, ATweenedSliderStretchesItsFillInTheFrameItChanges) {
    auto& bar = MakeRect(screen.Owner(), "Bar", vec2(0, -800), vec2(600, 60));
    auto& fill = MakeRect(bar.Owner(), "Fill", vec2(0), vec2(0));
    fill.Owner().AddComponent<Image>();
    auto& slider = bar.Owner().AddComponent<Slider>();
    slider.fillRect = Ref<RectTransform>(&fill);
    slider.SetValue(0.0f);
    world.Step(kFrame);
    TweenValue(slider, 1.0f, 10 * kFrame);
    float lastWidth = -1.0f;
    for (int frame = 0; frame < 10; ++frame) {
        world.Step(kFrame);
        ExpectLaidOutAfresh();
        const ScreenQuad q = QuadOf(fill.Owner());
        const float width = q.max.x - q.min.x;
        EXPECT_GT(width, lastWidth) << "frame " << frame;
        lastWidth = width;
    }
    EXPECT_NEAR(lastWidth, 600.0f, 0.01f);
}

TEST_F(IncrementalLayoutTest, ADestroyedRectangleLeavesTheLayoutAndItsSuccessorTakesItsPlace) {
    world.Destroy(panels[0]->Owner());
    auto& late = MakeRect(screen.Owner(), "Late", vec2(200, 200), vec2(50, 50));
    late.Owner().AddComponent<Image>();
    world.Step(kFrame);
    ExpectLaidOutAfresh();
    EXPECT_NE(QuadOf(late.Owner()).corners, ScreenQuad{}.corners);
}

// World-space quads are projected when first read; what is read must still be what the layout of
// that frame saw, through frames that nobody read and a camera that moved after the layout.
TEST_F(IncrementalLayoutTest, AWorldSpaceLabelReadLateShowsWhereItsFramesLayoutPutIt) {
    SceneObject& price = Price().Owner();
    price.AddComponent<Image>(); // catches the pointer
    SceneObject& eye = camera->Owner();
    // Frames in which the camera follows a player and nobody reads the layout.
    for (int i = 1; i <= 5; ++i) {
        eye.SetLocalPosition(vec3(0.1f * i, 0, -10));
        world.Step(kFrame);
    }
    ExpectLaidOutAfresh();
    const ScreenQuad laid = Price().ScreenRect(world.input.screenSize);
    ASSERT_TRUE(laid.visible);

    // Unread again, then the camera moves after the frame's layout: the quad read is the one the
    // layout projected (what a front-end drew), not one seen from where the camera is now.
    eye.SetLocalPosition(vec3(0.8f, 0, -10));
    world.Step(kFrame);
    const ScreenQuad atLayout = Price().ScreenRect(world.input.screenSize);
    eye.SetLocalPosition(vec3(2.0f, 0, -10));
    const ScreenQuad now = Price().ScreenRect(world.input.screenSize);
    ASSERT_GT(std::abs(now.min.x - atLayout.min.x), 10.0f) << "the move must show on screen";
    const ScreenQuad read = QuadOf(price);
    ASSERT_TRUE(read.visible);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(read.corners[k].x, atLayout.corners[k].x, 0.01f) << "corner " << k;
        EXPECT_NEAR(read.corners[k].y, atLayout.corners[k].y, 0.01f) << "corner " << k;
    }

    // A hit test is the first read after a layout: it finds the label where that layout put it,
    // and not where it was a few frames before.
    eye.SetLocalPosition(vec3(3.0f, 0, -10));
    world.Step(kFrame);
    const ScreenQuad drawn = Price().ScreenRect(world.input.screenSize);
    ASSERT_FALSE(drawn.Contains((laid.min + laid.max) * 0.5f));
    EXPECT_EQ(world.UI().HitTest((drawn.min + drawn.max) * 0.5f), &price);
    EXPECT_NE(world.UI().HitTest((laid.min + laid.max) * 0.5f), &price);

    // Behind the camera the label is not on screen and catches nothing.
    eye.SetLocalPosition(vec3(1, 0, 10));
    world.Step(kFrame);
    EXPECT_FALSE(QuadOf(price).visible);
    EXPECT_EQ(world.UI().HitTest((drawn.min + drawn.max) * 0.5f), nullptr);
}

// A canvas in which nothing was activated, added or reordered is laid out from its records, and
// only what moved or had its RectTransform's fields changed is laid out again. What else it reads
// from plain fields, a group's spacing and a picture's raycastTarget, must count in the very frame
// it changes all the same.
TEST_F(IncrementalLayoutTest, PlainFieldsOfAnUnchangedCanvasCountInTheFrameTheyChange) {
    auto& list = MakeRect(screen.Owner(), "List", vec2(0, -700), vec2(500, 400));
    auto& group = list.Owner().AddComponent<VerticalLayoutGroup>();
    std::vector<RectTransform*> rows;
    for (int i = 0; i < 3; ++i) {
        auto& row = MakeRect(list.Owner(), "Row" + std::to_string(i), vec2(0), vec2(0, 50));
        row.Owner().AddComponent<Image>();
        rows.push_back(&row);
    }
    world.Step(kFrame);
    world.Step(kFrame); // the second layout of an unchanged hierarchy works from its records
    ExpectLaidOutAfresh();

    const float before = QuadOf(rows[2]->Owner()).max.y;
    group.spacing = 25.0f;
    world.Step(kFrame);
    ExpectLaidOutAfresh();
    EXPECT_NEAR(QuadOf(rows[2]->Owner()).max.y, before - 50.0f, 0.01f) << "two gaps of 25 above the last row";

    // A leaf over its panel catches the pointer, then lets it through to the panel, then catches
    // it again, each from the frame its picture's raycastTarget changes.
    const ScreenQuad leaf = QuadOf(leaves[1]->Owner());
    const vec2 centre = (leaf.min + leaf.max) * 0.5f;
    Image& picture = *leaves[1]->Owner().GetComponent<Image>();
    world.Step(kFrame);
    EXPECT_EQ(world.UI().HitTest(centre), &leaves[1]->Owner());
    picture.raycastTarget = false;
    world.Step(kFrame);
    EXPECT_EQ(world.UI().HitTest(centre), &panels[1]->Owner());
    EXPECT_FALSE(world.UI().ElementOf(leaves[1]->Owner())->raycastTarget);
    world.Step(kFrame);
    EXPECT_EQ(world.UI().HitTest(centre), &panels[1]->Owner());
    picture.raycastTarget = true;
    world.Step(kFrame);
    EXPECT_EQ(world.UI().HitTest(centre), &leaves[1]->Owner());
}
