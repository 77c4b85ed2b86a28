/*
 * Checks the path of earned money: SpawnMoney shows a label, and the score rises when that label
 * has faded, 1.5 s or 90 frames later. Until then the sum of the unfinished labels is kept in the
 * store under kOnItsWayKey, and a game state that starts with such a sum pays it in and removes
 * the key. The restart tests destroy the old game state first and then build a second world on a
 * store of its own.
 */
#include "tests/game/assembly/AssemblyFixture.h"

#include "engine/store/MemoryStore.h"

#include <memory>
#include <string>

using namespace assembly_test;

namespace {

class MoneyLabel : public AssemblyTest {};

} // namespace

TEST_F(MoneyLabel, SpawnMoneyShowsThePlusAmountAndAddsExactlyItWhenTheLabelHasFaded) {
    Frames(1);
    const int before = Score();
    hub->SpawnMoney(7);
    ASSERT_EQ(hub->moneyCreationField->ChildCount(), 1);
    SceneObject* label = hub->moneyCreationField->GetChild(0);
    const auto* text = label->GetComponent<engine::Text>();
    // A copy, because the fade changes the colour of the text itself.
    const engine::Color color = text->GetColor();
    EXPECT_EQ(text->GetText(), "+7");
    EXPECT_TRUE(label->ActiveSelf());
    EXPECT_EQ(label->LocalScale(), vec3(0.0f));
    Frames(30);
    EXPECT_NEAR(label->LocalScale().x, 1.5f, 1e-4f) << "swollen after 0.5 s";
    // 30 + 59 = 89 frames, one short of the 90 that make up 1.5 s, so the next single frame has to
    // bring the payment.
    Frames(59);
    EXPECT_EQ(Score(), before) << "nothing until the label is gone";
    EXPECT_LT(text->GetColor().w, 0.1f);
    Frames(1);
    EXPECT_EQ(Score(), before + 7) << "the amount as is, without the multiplier, 1.5 s after the call";
    EXPECT_FALSE(label->ActiveSelf()) << "back in its pool";
    EXPECT_EQ(label->LocalScale(), vec3(0.0f));
    EXPECT_EQ(label->LocalPosition(), hub->moneyReachingPoint->LocalPosition());
    EXPECT_EQ(text->GetColor(), color) << "its colour restored for the next use";
    Frames(60);
    EXPECT_EQ(Score(), before + 7);
}

TEST_F(MoneyLabel, WithoutItsUserInterfacePointsNoLabelShowsAndNoMoneyIsAdded) {
    Frames(1);
    hub->moneyReachingPoint.Reset();
    hub->SpawnMoney(7);
    // Beyond the 90 frames after which a label would have paid.
    Frames(120);
    EXPECT_EQ(Score(), 0);
    for (SceneObject* root : world.Roots()) {
        if (root->name != "Pools") continue;
        for (SceneObject* l : root->Children())
            EXPECT_FALSE(l->ActiveSelf()) << "handed back at once";
    }
}

namespace {

// The next start on a copy of `saved`: a world of its own whose game state reads the copy.
struct NextStart {
    std::unique_ptr<engine::World> world;
    // Belongs to `world` and is gone once that is reset.
    Managers::UIManager* game = nullptr;
};

// Reads each key with the getter that fits its stored type; what is neither Int nor Float is taken
// as a string. The copy is a store of its own, so later changes in the first world do not reach
// the next start.
std::unique_ptr<engine::MemoryStore> CopyOf(const engine::ProgressStore& saved) {
    auto copy = std::make_unique<engine::MemoryStore>();
    for (const std::string& key : saved.Keys()) switch (saved.TypeOf(key)) {
        case engine::ProgressStore::Type::Int: copy->SetInt(key, saved.GetInt(key)); break;
        case engine::ProgressStore::Type::Float: copy->SetFloat(key, saved.GetFloat(key)); break;
        default: copy->SetString(key, saved.GetString(key)); break;
        }
    return copy;
}

NextStart StartOn(std::unique_ptr<engine::MemoryStore> saved) {
    engine::WorldOptions options;
    options.store = std::move(saved);
    NextStart next;
    next.world = std::make_unique<engine::World>(std::move(options));
    next.world->log.enabled = false;
    // Added last, when the world already has its store: the saved money is read as the component
    // is added, and the tests check the score without stepping this world.
    next.game = &next.world->CreateObject("GameState").AddComponent<Managers::UIManager>();
    return next;
}

} // namespace

// A label fades for 1.5 s before its amount reaches the money; a run that ends in between (the app
// closed, the phone out of battery) must not take the amount with it.
TEST_F(MoneyLabel, MoneyStillOnItsWayWhenTheRunEndsIsPaidInOnTheNextStart) {
    Frames(1);
    const int before = Score();
    hub->SpawnMoney(7);
    Frames(20);
    hub->SpawnMoney(2);
    Frames(20);
    EXPECT_EQ(Score(), before);
    // The labels are 40 and 20 frames old, both below 90, so 7 + 2 = 9 is pending.
    EXPECT_EQ(world.Store().GetInt(Managers::UIManager::kOnItsWayKey, -1), 9);

    // The run ends here: the game state goes with it, and the labels never finish.
    std::unique_ptr<engine::MemoryStore> snapshot = CopyOf(world.Store());
    // The snapshot is taken before this, so it holds the store as the run left it. The frame that
    // follows completes the destruction before another game state becomes the Instance.
    world.Destroy(Managers::UIManager::Instance()->Owner());
    Frames(1);
    NextStart next = StartOn(std::move(snapshot));
    ASSERT_EQ(Managers::UIManager::Instance(), next.game);
    EXPECT_EQ(next.game->Score(), before + 9);
    EXPECT_EQ(next.world->Store().GetInt("Score", -1), before + 9);
    EXPECT_FALSE(next.world->Store().HasKey(Managers::UIManager::kOnItsWayKey)) << "paid in once";
}

TEST_F(MoneyLabel, AFadedLabelLeavesNothingPendingSoNothingIsPaidTwice) {
    Frames(1);
    const int before = Score();
    hub->SpawnMoney(7);
    hub->SpawnMoney(2);
    Frames(20);
    hub->SpawnMoney(4);
    // At frame 100 the first two labels are past their 90 frames and have paid 9, while the third,
    // spawned at frame 20, is 80 frames old.
    Frames(80);
    EXPECT_EQ(Score(), before + 9);
    EXPECT_EQ(world.Store().GetInt(Managers::UIManager::kOnItsWayKey, -1), 4) << "the last label still fades";
    Frames(30);
    EXPECT_EQ(Score(), before + 13);
    EXPECT_FALSE(world.Store().HasKey(Managers::UIManager::kOnItsWayKey));
}

TEST_F(MoneyLabel, ASavedPendingAmountIsBoundedBeforeItIsPaidIn) {
    struct Case {
        int saved;
        int paid;
    };
    // A negative sum pays nothing, so 100 stays 100; a small one is paid in full, 100 + 3 = 103; a
    // huge one is cut to kMostOnItsWay.
    for (const Case c : {Case{-50, 0}, Case{3, 3}, Case{2000000000, Managers::UIManager::kMostOnItsWay}}) {
        auto store = std::make_unique<engine::MemoryStore>();
        store->SetInt("baslangicpara", 1);
        store->SetInt("Score", 100);
        store->SetInt(Managers::UIManager::kOnItsWayKey, c.saved);
        world.Destroy(Managers::UIManager::Instance()->Owner());
        Frames(1);
        NextStart next = StartOn(std::move(store));
        EXPECT_EQ(next.game->Score(), 100 + c.paid) << c.saved;
        next.world.reset();
        Money(0);  // a game state for the next case's Destroy
    }
}
