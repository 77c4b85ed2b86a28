/*
 * Checks how a money amount becomes a row of flying icons and then score. Raising SpawnMoneyEvent
 * makes the transformer create icons under the score label, and each arrival raises ScoreAdded,
 * which the fixture records with its frame number. Timing can be compared exactly because the
 * world advances in fixed steps of 1/60 s. SetUp has to build the camera, score label and icon
 * templates before the transformer that uses them.
 */
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/economy/MoneyTransformer.h"
#include "tests/game/economy/EconomyFixture.h"

using namespace economy_test;

namespace {

class MoneyIcons : public EconomyTest {
protected:
    MoneyTransformer* transformer = nullptr;
    SceneObject* score = nullptr;
    std::vector<std::pair<int, int>> adds; // (frame, amount) of every ScoreAdded raise

    void SetUp() override {
        Money(0);
        SceneObject& cameraObject = world.CreateObject("Main Camera");
        cameraObject.SetPosition(vec3(0.0f, 10.0f, -10.0f));
        cameraObject.LookAt(vec3(0.0f));
        cameraObject.AddComponent<engine::Camera>().isMain = true;

        SceneObject& canvas = world.CreateObject("UI");
        canvas.AddComponent<engine::Canvas>();
        score = &world.CreateObject("Score", &canvas);
        auto& rect = score->AddComponent<engine::RectTransform>();
        // Both anchors sit on one point, so anchoredPosition is a plain offset from it.
        rect.anchorMin = rect.anchorMax = engine::vec2(0.5f, 1.0f);
        rect.anchoredPosition = engine::vec2(0.0f, -100.0f);
        Managers::UIManager::Instance()->scoreText = &score->AddComponent<engine::Text>();

        SceneObject& money = world.CreateTemplate("Money2D");
        money.AddComponent<engine::RectTransform>();
        money.AddComponent<engine::Image>();
        SceneObject& coin = world.CreateTemplate("Coin2D");
        coin.AddComponent<engine::RectTransform>();
        coin.AddComponent<engine::Image>();

        // The object is held under construction while its templates and scale are assigned, so the
        // component does not go live with empty fields.
        SceneObject& o = world.NewObjectUnderConstruction("MoneyTransformer", nullptr);
        transformer = &o.AddComponent<MoneyTransformer>();
        transformer->money2D = &money;
        transformer->coin2D = &coin;
        transformer->scaleOfCoinOrMoney = vec3(0.8f);
        world.FinishConstruction(o);

        Events::ScoreAdded.Add(Callback<int>(
            this, 1, [this](int a) { adds.emplace_back(static_cast<int>(world.time.frameCount), a); }));
        Frames(2);
    }

    // Icons are recognised by name: copies keep their template's name and hang under the score
    // label.
    std::vector<SceneObject*> Icons() const {
        std::vector<SceneObject*> icons;
        for (SceneObject* c : score->Children())
            if (c->name == "Money2D" || c->name == "Coin2D") icons.push_back(c);
        return icons;
    }
};

} // namespace

TEST_F(MoneyIcons, TwentyFiveSendsTenIconsEachAddingTwoAsItArrives) {
    EXPECT_EQ(transformer->objectToSpawn.Get(), transformer->money2D.Get());
    Events::SpawnMoneyEvent.Invoke(vec3(0.0f), 25.0f);
    const auto icons = Icons();
    ASSERT_EQ(icons.size(), 10u);
    for (SceneObject* icon : icons)
        EXPECT_FLOAT_EQ(icon->LocalScale().x, 0.8f);
    EXPECT_TRUE(adds.empty()) << "money comes as the icons arrive";

    // Taken after the raise and before any step, so arrival frames are counted from the moment of
    // spawning.
    const int start = static_cast<int>(world.time.frameCount);
    Seconds(1.2f);
    ASSERT_EQ(adds.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(adds[i].second, 2) << "trunc(25 / 10)";
        // A flight of 0.4 s is 24 frames and a gap of 0.05 s is 3, so icon 0 lands at frame 24 and
        // icon 9 at 51, within the 72 frames stepped above.
        EXPECT_EQ(adds[i].first - start, 24 + 3 * i) << "0.4 s flights, 0.05 s apart";
    }
    EXPECT_EQ(Score(), 10 * 2 * 5) << "the remainder of 5 below one share is lost";
    EXPECT_TRUE(Icons().empty()) << "arrived icons are freed";
}

TEST_F(MoneyIcons, AnInactiveTransformerNoLongerListens) {
    transformer->Owner().SetActive(false);
    Events::SpawnMoneyEvent.Invoke(vec3(0.0f), 10.0f);
    EXPECT_TRUE(Icons().empty());
    transformer->Owner().SetActive(true);
    Events::SpawnMoneyEvent.Invoke(vec3(0.0f), 10.0f);
    // A listener added twice on reactivation would show up as 20 icons.
    EXPECT_EQ(Icons().size(), 10u) << "listening once again, not twice";
}
