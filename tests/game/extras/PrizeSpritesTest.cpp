/*
 * Checks the panel that reveals prize pictures bit by bit as levels are completed. A test may
 * first put a saved order and percentage into the store, then Build() wires the panel and wakes
 * it, and LevelCompletedEvent drives it from there. Each level adds 25 percent. The full picture
 * can be claimed with the button, and the saved record already points to the next prize by then.
 * Both ends of the rig's life clear the global events, so one test's panel does not hear another's
 * levels.
 */
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Text.h"
#include "game/extras/PrizeSpritesManager.h"
#include "tests/game/extras/ExtrasTestSupport.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>

using engine::SceneObject;
using namespace extras_test;

namespace {

std::shared_ptr<engine::Sprite> Picture(float w, float h) {
    auto s = std::make_shared<engine::Sprite>();
    s->size = engine::vec2(w, h);
    return s;
}

// The panel as the loader scene has it: the area with its slider over the silhouette, the fill
// showing the picture, the percentage, the rays and the button.
struct PrizeRig {
    engine::World world;
    SceneObject& counters = world.CreateObject("Counters");
    CallCounter& firstClaim = counters.AddComponent<CallCounter>();
    CallCounter& secondClaim = world.CreateObject("SecondCounter").AddComponent<CallCounter>();
    SceneObject& panel = world.CreateObject("PrizePanel");
    SceneObject& area = world.CreateObject("Area", &panel);
    SceneObject& background = world.CreateObject("Background", &area);
    SceneObject& fillArea = world.CreateObject("FillArea", &area);
    SceneObject& fill = world.CreateObject("Fill", &fillArea);
    SceneObject& percent = world.CreateObject("Percent", &area);
    SceneObject& rays = world.CreateObject("Light", &area);
    SceneObject& button = world.CreateObject("Next", &area);
    std::shared_ptr<engine::Sprite> getImage = Picture(300, 120);
    std::shared_ptr<engine::Sprite> nextImage = Picture(280, 110);
    std::shared_ptr<engine::Sprite> firstMasked = Picture(400, 500), firstOriginal = Picture(400, 500);
    std::shared_ptr<engine::Sprite> secondMasked = Picture(420, 420), secondOriginal = Picture(420, 420);
    PrizeSpritesManager* manager = nullptr;

    PrizeRig() {
        Events::Clear();
        world.log.enabled = false;
    }
    ~PrizeRig() { Events::Clear(); }

    // Kept apart from the constructor so that a test can save an order and a percentage first. The
    // panel reads them when it wakes, and values saved later would come too late for that.
    void Build() {
        panel.SetActive(false);
        // The panel starts at zero size, and completing a level has to bring it to full scale.
        panel.SetLocalScale(engine::vec3(0.0f));
        background.AddComponent<engine::RectTransform>();
        auto& fillRect = fillArea.AddComponent<engine::RectTransform>();
        fill.AddComponent<engine::RectTransform>();
        auto& fillImage = fill.AddComponent<engine::Image>();
        fillImage.fillMethod = engine::FillMethod::Vertical;
        auto& slider = area.AddComponent<engine::Slider>();
        slider.maxValue = 100.0f;
        slider.fillRect = fill.GetComponent<engine::RectTransform>();
        button.AddComponent<engine::RectTransform>();
        button.AddComponent<engine::Image>();
        button.AddComponent<engine::Button>();
        manager = &panel.AddComponent<PrizeSpritesManager>();
        manager->prizeSpriteArea = &area;
        manager->sliderBackground = &background.AddComponent<engine::Image>();
        manager->fillImage = &fillImage;
        manager->fillArea = &fillRect;
        manager->percentageText = &percent.AddComponent<engine::Text>();
        manager->light = &rays.AddComponent<engine::Image>();
        manager->nextButton = &button;
        manager->getImage = getImage;
        manager->nextImage = nextImage;
        // Listed out of order: the one with the lower order key comes first.
        PrizeSprites second;
        second.order = 7;
        second.maskedVersion = secondMasked;
        second.original = secondOriginal;
        second.claimEvent = CountingCalls(secondClaim);
        PrizeSprites first;
        first.order = 2;
        first.maskedVersion = firstMasked;
        first.original = firstOriginal;
        first.claimEvent = CountingCalls(firstClaim);
        manager->prizeSprites = {second, first};
        // The fields above must be set by now, since switching the panel on starts the manager
        // with them.
        panel.SetActive(true);
        Frames(1);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
    // A completed level: the 1.5 s pause, the 1 s fill and the button growing in over 0.5 s.
    void CompleteALevel() {
        Events::LevelCompletedEvent.Invoke();
        // 190 frames are about 3.17 s, a little more than the 3 s the three stages take together,
        // so tests see settled values.
        Frames(190);
    }
    std::string Percent() const { return percent.GetComponent<engine::Text>()->text; }
    float SliderValue() const { return area.GetComponent<engine::Slider>()->Value(); }
    engine::Sprite* ButtonPicture() const { return button.GetComponent<engine::Image>()->sprite.get(); }
    engine::Sprite* Silhouette() const { return background.GetComponent<engine::Image>()->sprite.get(); }
};

} // namespace

// Plain rounding up of halves would give 13% for 12.5, while rounding to even gives 12% there and
// 14% for 13.5. The 99.6 case shows that 100% can be displayed before the picture is full.
TEST(PrizeSprites, PercentagesShowAsWholeNumbersWithHalvesToTheEvenNeighbour) {
    const struct {
        float value;
        const char* shown;
    } cases[] = {{12.5f, "12%"}, {13.5f, "14%"}, {0.0f, "0%"},
                 {50.0f, "50%"}, {37.4f, "37%"}, {99.6f, "100%"}};
    for (const auto& c : cases)
        EXPECT_EQ(PrizeSpritesManager::PercentText(c.value), c.shown) << c.value;
}

TEST(PrizeSprites, AFirstStartShowsThePrizeWithTheLowestOrderAtZero) {
    PrizeRig rig;
    rig.Build();
    // The defaults of -1 tell a written 0 from a missing key, so this also proves that the first
    // start saves its record.
    EXPECT_EQ(rig.world.Store().GetInt("PrizeSpriteOrder", -1), 0);
    EXPECT_EQ(rig.world.Store().GetFloat("PrizeSpritePercentage", -1.0f), 0.0f);
    // The prize with order key 2 was listed second, so seeing it here shows that the list is
    // sorted by key. The saved order is a position in that sorted list, not the key itself.
    EXPECT_EQ(rig.Silhouette(), rig.firstMasked.get());
    EXPECT_EQ(rig.manager->fillImage->sprite.get(), rig.firstOriginal.get());
    EXPECT_EQ(rig.manager->fillArea->Size(), engine::vec2(400.0f, 500.0f))
        << "the fill is sized like the silhouette";
    EXPECT_EQ(rig.Percent(), "0%");
    EXPECT_EQ(rig.SliderValue(), 0.0f);
}

TEST(PrizeSprites, FourLevelsRevealAPictureAndTheFullOneCanBeClaimed) {
    PrizeRig rig;
    rig.Build();
    for (float expected : {25.0f, 50.0f, 75.0f}) {
        rig.CompleteALevel();
        EXPECT_EQ(rig.SliderValue(), expected);
        EXPECT_EQ(rig.manager->percentage, expected);
        EXPECT_EQ(rig.world.Store().GetFloat("PrizeSpritePercentage"), expected);
        EXPECT_EQ(rig.Percent(), PrizeSpritesManager::PercentText(expected));
        EXPECT_EQ(rig.ButtonPicture(), rig.nextImage.get()) << expected;
        EXPECT_EQ(rig.button.LocalScale(), engine::vec3(1.7f));
        EXPECT_EQ(rig.panel.LocalScale(), engine::vec3(1.0f));
    }
    // At 75 percent the button is pressed to show that it does not hand out the prize early.
    rig.button.GetComponent<engine::Button>()->Invoke();
    EXPECT_EQ(rig.firstClaim.calls, 0) << "nothing to claim before the picture is full";

    Events::LevelCompletedEvent.Invoke();
    // One frame is enough to choose the button's picture and shrink the button, well before the
    // fill begins to move.
    rig.Frames(1);
    EXPECT_EQ(rig.ButtonPicture(), rig.getImage.get()) << "the level that completes the picture";
    EXPECT_EQ(rig.button.LocalScale(), engine::vec3(0.0f));
    // 96 frames since the level are 1.6 s: the 1.5 s pause is over and the 1 s fill has just
    // begun, so the slider must be strictly between 75 and 100.
    rig.Frames(95);
    EXPECT_GT(rig.SliderValue(), 75.0f);
    EXPECT_LT(rig.SliderValue(), 100.0f);
    EXPECT_EQ(rig.Percent(), PrizeSpritesManager::PercentText(rig.SliderValue()))
        << "the label follows the fill";
    // 166 frames are about 2.77 s, past the end of the fill at 2.5 s.
    rig.Frames(70);
    EXPECT_EQ(rig.SliderValue(), 100.0f);
    EXPECT_EQ(rig.Percent(), "100%");
    // The record moves on to the second prize at 0 percent while the screen still shows the first
    // one at 100. A restart now would not offer the first picture again.
    EXPECT_EQ(rig.manager->prizeSpritesOrder, 1);
    EXPECT_EQ(rig.world.Store().GetInt("PrizeSpriteOrder"), 1);
    EXPECT_EQ(rig.world.Store().GetFloat("PrizeSpritePercentage"), 0.0f);

    // The claim has to run the actions of the prize on screen, although the order already names
    // the next one.
    rig.button.GetComponent<engine::Button>()->Invoke();
    EXPECT_EQ(rig.firstClaim.calls, 1);
    EXPECT_EQ(rig.secondClaim.calls, 0);

    // The next level starts the next picture at 0 %.
    rig.CompleteALevel();
    EXPECT_EQ(rig.Silhouette(), rig.secondMasked.get());
    EXPECT_EQ(rig.SliderValue(), 25.0f);
}

// The resumed 75 percent counts like an earned one: a single level reaches 100, offers the claim
// and moves the order on.
TEST(PrizeSprites, ASavedSeventyFivePercentCompletesThePrizeOnTheNextLevel) {
    PrizeRig rig;
    rig.world.Store().SetInt("PrizeSpriteOrder", 0);
    rig.world.Store().SetFloat("PrizeSpritePercentage", 75.0f);
    rig.Build();
    EXPECT_EQ(rig.Percent(), "75%");
    rig.CompleteALevel();
    EXPECT_EQ(rig.ButtonPicture(), rig.getImage.get());
    EXPECT_EQ(rig.manager->prizeSpritesOrder, 1);
}

TEST(PrizeSprites, HidingShrinksTheAreaAndTheNextLevelBringsItBack) {
    PrizeRig rig;
    rig.Build();
    rig.CompleteALevel();
    rig.manager->HideSprites();
    // 62 frames are just over a second, which gives the shrinking time to finish.
    rig.Frames(62);
    EXPECT_EQ(rig.area.LocalScale(), engine::vec3(0.0f));
    Events::LevelCompletedEvent.Invoke();
    // No frame is stepped in between, so the area must be back at full size within the event call
    // itself.
    EXPECT_EQ(rig.area.LocalScale(), engine::vec3(1.0f));
}

TEST(PrizeSprites, WithNoPrizeLeftThePanelRetires) {
    {
        PrizeRig rig;
        // Positions 0 and 1 are the two prizes, so a saved 2 means that none is left.
        rig.world.Store().SetInt("PrizeSpriteOrder", 2);
        rig.Build();
        EXPECT_FALSE(rig.panel.ActiveSelf()) << "both prizes were given out";
        Events::LevelCompletedEvent.Invoke(); // it no longer listens
        EXPECT_FALSE(rig.panel.ActiveSelf());
    }
    {
        PrizeRig rig;
        rig.world.Store().SetInt("PrizeSpriteOrder", 1);
        rig.world.Store().SetFloat("PrizeSpritePercentage", 75.0f);
        rig.Build();
        EXPECT_EQ(rig.Silhouette(), rig.secondMasked.get()) << "the last prize is shown";
        // A scene load by itself must not retire the panel while a prize is still to come, even
        // after more than a second.
        rig.world.scenes.sceneLoaded.Emit(1);
        rig.Frames(70);
        EXPECT_TRUE(rig.panel.ActiveSelf()) << "still a prize to reveal";
        rig.CompleteALevel();
        // The last prize only marks the panel for removal. It stays up until the next scene load,
        // so the player can still claim the picture.
        EXPECT_TRUE(rig.manager->destroyAfterLoad);
        rig.world.scenes.sceneLoaded.Emit(1);
        // The two checks bracket the one second delay: 59 frames are about 0.98 s and 61 about
        // 1.02 s.
        rig.Frames(59);
        EXPECT_TRUE(rig.panel.ActiveSelf());
        rig.Frames(2);
        EXPECT_FALSE(rig.panel.ActiveSelf()) << "1 s after the load";
    }
}

// A broken record must not stop the panel: values outside the range go to its nearer end, and NaN,
// which has no nearer end, becomes 0. An order of 2 is allowed with two prizes, as it means that
// all are given out.
TEST(PrizeSprites, AbsurdSavedValuesAreBoundedWithOneNoticeEach) {
    const struct {
        const char* name;
        int order;
        float percentage;
        int usedOrder;
        float usedPercentage;
    } cases[] = {
        {"NaN", 0, std::numeric_limits<float>::quiet_NaN(), 0, 0.0f},
        {"negative infinity", -2147483647 - 1, -std::numeric_limits<float>::infinity(), 0, 0.0f},
        {"past the last prize", 2147483647, 250.0f, 2, 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrizeRig rig;
        std::vector<std::string> notices;
        rig.world.Store().SetNotices([&](const std::string& line) { notices.push_back(line); });
        rig.world.Store().SetInt("PrizeSpriteOrder", c.order);
        rig.world.Store().SetFloat("PrizeSpritePercentage", c.percentage);
        rig.Build();
        EXPECT_EQ(rig.manager->prizeSpritesOrder, c.usedOrder);
        EXPECT_EQ(rig.manager->percentage, c.usedPercentage);
        // The bounded value must be in the store too, so that the next start does not read the bad
        // one again.
        EXPECT_EQ(rig.world.Store().GetFloat("PrizeSpritePercentage"), c.usedPercentage);
        // One notice for each value that had to be changed. The NaN case has a valid order and
        // gives one, and the others give two.
        EXPECT_EQ(notices.size(), c.order == c.usedOrder ? 1u : 2u);
    }
}

TEST(PrizeSprites, AnAbsurdSavedPercentageIsBounded) {
    PrizeRig rig;
    rig.world.Store().SetFloat("PrizeSpritePercentage", 1e9f);
    rig.Build();
    EXPECT_EQ(rig.manager->percentage, 100.0f);
}
