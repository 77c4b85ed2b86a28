#include "tests/game/assembly/AssemblyFixture.h"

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
    const engine::Color color = text->GetColor();
    EXPECT_EQ(text->GetText(), "+7");
    EXPECT_TRUE(label->ActiveSelf());
    EXPECT_EQ(label->LocalScale(), vec3(0.0f));
    Frames(30);
    EXPECT_NEAR(label->LocalScale().x, 1.5f, 1e-4f) << "swollen after 0.5 s";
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
    Frames(120);
    EXPECT_EQ(Score(), 0);
    for (SceneObject* root : world.Roots()) {
        if (root->name != "Pools") continue;
        for (SceneObject* l : root->Children())
            EXPECT_FALSE(l->ActiveSelf()) << "handed back at once";
    }
}
