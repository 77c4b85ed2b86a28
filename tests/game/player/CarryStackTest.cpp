/*
 * Tests the stacks that the player and the workers carry: how many items fit, which slot an item
 * sits on, and what happens when one is taken. The fixtures build a carrier with numbered slots; a
 * test runs one step so that the capacity is known, then adds or takes items and steps until they
 * settle. The player's stack also reacts to a shared event that updates its pulse, full marker and
 * back carrier, while a worker's stack raises no such event. Steps are sixtieths of a second, so
 * 12 of them cover a 0.2 s jump.
 */
#include "engine/render/Haptics.h"
#include "engine/render/ParticleSystem.h"
#include "game/player/AIStakeController.h"
#include "game/player/PlayerStackController.h"
#include "tests/game/player/PlayerTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "support/CaseName.h"

using engine::SceneObject;
using engine::vec3;
using player_test::GameScene;

namespace {

// The pointers below stay null until MakePlayer() has run, so it has to come before Carry() or any
// use of the stack. Saved values that should count from the start are written before the first
// step.
class CarryStack : public ::testing::Test, public GameScene {
protected:
    // The player with `slots` back slots and as many pallet slots, its pallet and back carrier
    // hidden, and an animator in its children.
    PlayerStackController& MakePlayer(int slots = 30) {
        SceneObject& player = world.CreateObject("Player");
        player.tag = TagManager::PLAYER_TAG;
        stack = &player.AddComponent<PlayerStackController>();
        for (int i = 0; i < slots; ++i) {
            SceneObject& back = world.CreateObject("Back" + std::to_string(i), &player);
            // Slots are 0.4 apart: back slot 0 is at height 1.0 and slot 2 at 1.8. The pallet
            // slots start at 0.5 and lie on the other side of the player, so the two sets never
            // coincide.
            back.SetLocalPosition(vec3(0.0f, 1.0f + 0.4f * static_cast<float>(i), -0.5f));
            stack->stackTransform.emplace_back(&back);
            SceneObject& front = world.CreateObject("Pallet" + std::to_string(i), &player);
            front.SetLocalPosition(vec3(0.0f, 0.5f + 0.4f * static_cast<float>(i), 1.0f));
            stack->stackTransformPalet.emplace_back(&front);
        }
        palet = &world.CreateObject("PalletModel", &player);
        palet->SetActive(false);
        stack->palet = palet;
        backPalet = &world.CreateObject("BackCarrier", &player);
        backPalet->SetActive(false);
        stack->backPalet = backPalet;
        // The animator is on a child, not on the player object that holds the stack.
        SceneObject& model = world.CreateObject("Model", &player);
        animator = &model.AddComponent<engine::Animator>();
        animator->controller = player_test::CharacterGraph();
        return *stack;
    }

    // The items already carried, bottom first, each settled on its slot.
    std::vector<SceneObject*> Carry(int n) {
        Steps(1); // the capacity is known from the first frame on
        std::vector<SceneObject*> items;
        for (int i = 0; i < n; ++i) {
            SceneObject& item = Item("Item" + std::to_string(i), SecondSectionItems::s_level1);
            item.SetPosition(vec3(5.0f, 0.0f, static_cast<float>(i)));
            EXPECT_TRUE(stack->AddItem(item, 0.2f));
            items.push_back(&item);
        }
        // 20 steps are 0.333 s, enough for both the 0.2 s jump and the 0.3 s turn.
        Steps(20);
        return items;
    }

    int Pulses() { return engine::Haptics::Of(world).PulseCount(); }

    PlayerStackController* stack = nullptr;
    SceneObject* palet = nullptr;
    SceneObject* backPalet = nullptr;
    engine::Animator* animator = nullptr;
};

TEST_F(CarryStack, NormalModeHoldsSixTheSixthShowsTheFullMarkerAndASeventhIsRefused) {
    MakePlayer();
    Steps(1);
    ASSERT_EQ(stack->maxStackCount, 6);
    std::vector<SceneObject*> items;
    for (int i = 0; i < 6; ++i) {
        items.push_back(&Item("Item" + std::to_string(i), SecondSectionItems::s_level0));
        ASSERT_TRUE(stack->AddItem(*items.back(), 0.2f));
        // The marker appears with the item that fills the stack, index 5 of a capacity of 6, not
        // when a further one is refused.
        EXPECT_EQ(maxMarker->ActiveSelf(), i == 5) << "after item " << i;
        // The parent changes within the call, before the item has travelled to its slot.
        EXPECT_EQ(items.back()->Parent(), stack->stackTransform[static_cast<std::size_t>(i)].Get());
    }
    EXPECT_EQ(Pulses(), 6) << "every change of the stack pulses";
    EXPECT_EQ(engine::Haptics::Of(world).LastDuration(), 10);

    SceneObject& seventh = Item("Seventh", SecondSectionItems::s_level0);
    EXPECT_FALSE(stack->AddItem(seventh, 0.2f));
    EXPECT_EQ(stack->Count(), 6);
    EXPECT_EQ(seventh.Parent(), nullptr);
    EXPECT_EQ(Pulses(), 6) << "a refused item changes nothing";
}

TEST_F(CarryStack, AnAddedItemJumpsIntoItsSlotKeepingItsWorldPositionAtFirst) {
    MakePlayer();
    Steps(1);
    SceneObject& item = Item("Crate", SecondSectionItems::s_level0);
    item.SetPosition(vec3(4.0f, 0.0f, 2.0f));
    item.SetEulerAngles(vec3(0.0f, 70.0f, 0.0f));
    ASSERT_TRUE(stack->AddItem(item, 0.2f));
    // No step has run since the item was added, so changing its parent must not move it in the
    // world.
    EXPECT_NEAR(glm::distance(item.Position(), vec3(4.0f, 0.0f, 2.0f)), 0.0f, 1e-4f);
    // The jump ends here, while the turn needs six more steps: 18 / 60 is 0.3 s.
    Steps(12); // 0.2 s
    EXPECT_NEAR(glm::length(item.LocalPosition()), 0.0f, 1e-5f);
    Steps(6); // the rotation takes 0.3 s
    // The absolute value is needed because a quaternion and its negative are the same rotation; 1
    // means no rotation is left relative to the slot.
    EXPECT_NEAR(std::abs(glm::dot(item.LocalRotation(), engine::kIdentityRotation)), 1.0f, 1e-5f);
}

// The expected capacity is the mode's base, 6 or 20, plus the saved bonus: 6 + 4 is 10 and 20 + 8
// is 28.
struct CapacityCase {
    bool pallet;
    int maxCollected;
    int expected;
};

// GoogleTest finds this by argument lookup, so it stays in the type's namespace. Its text becomes
// part of the test name, for example NormalWithBonus4, so it must be unique and hold only letters,
// digits and underscores.
void PrintTo(const CapacityCase& c, std::ostream* os) {
    *os << (c.pallet ? "Pallet" : "Normal") << "WithBonus" << c.maxCollected;
}

class CarryStackCapacity : public CarryStack, public ::testing::WithParamInterface<CapacityCase> {};

TEST_P(CarryStackCapacity, IsTheModesBasePlusTheSavedBonus) {
    const CapacityCase c = GetParam();
    // Written before the first step, which works out the capacity. A case with no bonus leaves the
    // key unset and so covers the default.
    if (c.pallet) world.Store().SetInt("PaletSistemi", 1);
    if (c.maxCollected > 0) world.Store().SetInt("maxCollected", c.maxCollected);
    MakePlayer();
    Steps(1);
    EXPECT_EQ(stack->maxStackCount, c.expected);
    EXPECT_EQ(palet->ActiveSelf(), c.pallet);

    // A bonus saved later counts once the stack is told to recompute: from 4 to 6 the normal
    // capacity goes from 10 to 12.
    world.Store().SetInt("maxCollected", c.maxCollected + 2);
    stack->MaxStackCountUpdated();
    EXPECT_EQ(stack->maxStackCount, c.expected + 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, CarryStackCapacity,
                         ::testing::Values(CapacityCase{false, 0, 6}, CapacityCase{false, 4, 10},
                                           CapacityCase{true, 0, 20}, CapacityCase{true, 8, 28}), testing::PrintToStringParamName());

TEST_F(CarryStack, PalletModeUsesThePalletSlotsSetsTheTriggerAndNeverShowsTheBackCarrier) {
    world.Store().SetInt("PaletSistemi", 1);
    MakePlayer();
    Steps(1);
    EXPECT_TRUE(animator->GetBool("palet"));
    // Fills the pallet exactly to its base of 20, so the marker must show afterwards.
    for (int i = 0; i < 20; ++i) {
        SceneObject& item = Item("Item" + std::to_string(i), SecondSectionItems::s_level0);
        ASSERT_TRUE(stack->AddItem(item, 0.2f));
        EXPECT_EQ(item.Parent(), stack->stackTransformPalet[static_cast<std::size_t>(i)].Get());
        EXPECT_FALSE(backPalet->ActiveSelf());
    }
    EXPECT_TRUE(maxMarker->ActiveSelf());
    // The player has 30 pallet slots, so it is the capacity that refuses the 21st item, not a lack
    // of slots.
    EXPECT_FALSE(stack->AddItem(Item("Extra", SecondSectionItems::s_level0), 0.2f));
}

TEST_F(CarryStack, PalletBoughtMidRunSwitchesSlotsAtOnceAndCapacityAtTheNextComputation) {
    MakePlayer();
    const std::vector<SceneObject*> items = Carry(2);
    world.Store().SetInt("PaletSistemi", 1);
    // This call reads the mode anew and moves the carried items to the pallet slots; six steps,
    // 0.1 s, bring them there.
    stack->StackPositionHandler();
    Steps(6);
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->Parent(), stack->stackTransformPalet[i].Get());
        EXPECT_NEAR(glm::length(items[i]->LocalPosition()), 0.0f, 1e-5f);
    }
    // Moving the items leaves the capacity alone; it becomes 20 only after the explicit update
    // below.
    EXPECT_EQ(stack->maxStackCount, 6);
    stack->MaxStackCountUpdated();
    EXPECT_EQ(stack->maxStackCount, 20);
}

TEST_F(CarryStack, TheBackCarrierShowsFromTheFirstCarriedItemToTheLast) {
    MakePlayer();
    Steps(1);
    EXPECT_FALSE(backPalet->ActiveSelf());
    SceneObject& a = Item("A", SecondSectionItems::s_level0);
    SceneObject& b = Item("B", SecondSectionItems::s_level0);
    ASSERT_TRUE(stack->AddItem(a, 0.2f));
    EXPECT_TRUE(backPalet->ActiveSelf());
    ASSERT_TRUE(stack->AddItem(b, 0.2f));
    // A taker raises the stack's event itself once its item is gone.
    ASSERT_TRUE(stack->TakeItem(b, nullptr));
    Events::MaterialStackedEvent.Invoke();
    // One item is still carried, so the carrier stays until the second one has gone too.
    EXPECT_TRUE(backPalet->ActiveSelf());
    ASSERT_TRUE(stack->TakeItem(a, nullptr));
    Events::MaterialStackedEvent.Invoke();
    EXPECT_FALSE(backPalet->ActiveSelf());
    EXPECT_FALSE(maxMarker->ActiveSelf());
}

TEST_F(CarryStack, TakingTheThirdOfFiveClosesTheGapOverATenthOfASecond) {
    MakePlayer();
    const std::vector<SceneObject*> items = Carry(5);
    // Copied before the item is taken, to show that detaching does not move it.
    const vec3 takenAt = items[2]->Position();
    ASSERT_TRUE(stack->TakeItem(*items[2], nullptr));
    EXPECT_EQ(items[2]->Parent(), nullptr);
    EXPECT_NEAR(glm::distance(items[2]->Position(), takenAt), 0.0f, 1e-5f) << "detached where it was";

    // The items above the gap move down by one index: 3 goes to slot 2 and 4 to slot 3, one
    // spacing of 0.4 lower, while 0 and 1 keep their slots.
    const std::vector<SceneObject*> rest{items[0], items[1], items[3], items[4]};
    ASSERT_EQ(stack->Count(), 4);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        EXPECT_EQ(stack->stackedMaterials[i].Get(), rest[i]);
        EXPECT_EQ(rest[i]->Parent(), stack->stackTransform[i].Get()) << "item " << i;
    }
    // Items 3 and 4 still stand where they were: on slots 2 and 3 they start one slot high.
    EXPECT_GT(glm::length(items[3]->LocalPosition()), 0.3f);
    // Five steps are 0.083 s, just short of the 0.1 s the move takes; the sixth completes it.
    Steps(5);
    EXPECT_GT(glm::length(items[4]->LocalPosition()), 1e-4f) << "still on its way after 5 frames";
    Steps(1);
    for (SceneObject* item : rest)
        EXPECT_NEAR(glm::length(item->LocalPosition()), 0.0f, 1e-5f);
    EXPECT_FALSE(stack->TakeItem(*items[2], nullptr)) << "an item no longer carried cannot be taken";
}

// A taker that accepts one level (as a machine input does): it scans a copy of the stack from the
// top down, so what it refuses stays, in order, re-seated by index.
TEST_F(CarryStack, OnlyMatchingItemsLeaveAndTheOthersAreReseatedByIndex) {
    MakePlayer();
    Steps(1);
    struct Entry {
        const char* name;
        SecondSectionItems level;
        const char* tag;
    };
    // Part2 has the wanted level but the wrong tag, and the two Others have the wrong level, so
    // level and tag are each shown to decide.
    const std::vector<Entry> entries{{"Match0", SecondSectionItems::s_level2, TagManager::CONVERTABLE},
                                     {"Other1", SecondSectionItems::s_level1, TagManager::CONVERTABLE},
                                     {"Part2", SecondSectionItems::s_level2, TagManager::NON_CONVERTABLE},
                                     {"Match3", SecondSectionItems::s_level2, TagManager::CONVERTABLE},
                                     {"Other4", SecondSectionItems::s_level3, TagManager::CONVERTABLE}};
    for (const Entry& e : entries)
        ASSERT_TRUE(stack->AddItem(Item(e.name, e.level, e.tag), 0.2f));
    Steps(20);

    std::vector<std::string> taken;
    // Taking an item removes it from the stack's own list, which would invalidate iterators into
    // it; the copy stays whole during the loop.
    std::vector<engine::Ref<SceneObject>> scan(stack->stackedMaterials.rbegin(),
                                               stack->stackedMaterials.rend());
    for (const auto& ref : scan) {
        SceneObject* o = ref.Get();
        const IItem* item = o ? o->GetComponent<IItem>() : nullptr;
        if (!item || item->SecondItems() != SecondSectionItems::s_level2 ||
            o->CompareTag(TagManager::NON_CONVERTABLE))
            continue;
        ASSERT_TRUE(stack->TakeItem(*o, nullptr));
        taken.push_back(o->name);
    }
    // Going from the top down, index 3 is taken before index 0.
    EXPECT_EQ(taken, (std::vector<std::string>{"Match3", "Match0"}));
    Steps(6);
    // The old indices 1, 2 and 4 become 0, 1 and 2, with the order unchanged.
    const std::vector<std::string> expected{"Other1", "Part2", "Other4"};
    ASSERT_EQ(stack->Count(), 3);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SceneObject* o = stack->stackedMaterials[i].Get();
        EXPECT_EQ(o->name, expected[i]);
        EXPECT_EQ(o->Parent(), stack->stackTransform[i].Get());
        EXPECT_NEAR(glm::length(o->LocalPosition()), 0.0f, 1e-5f);
    }
}

TEST_F(CarryStack, NoSlotForTheNextItemRefusesItInsteadOfCrashing) {
    // Two slots against a capacity of 6, so the slots run out long before the capacity does.
    MakePlayer(2);
    Steps(1);
    ASSERT_EQ(stack->maxStackCount, 6);
    EXPECT_TRUE(stack->AddItem(Item("A", SecondSectionItems::s_level0), 0.2f));
    EXPECT_TRUE(stack->AddItem(Item("B", SecondSectionItems::s_level0), 0.2f));
    SceneObject& c = Item("C", SecondSectionItems::s_level0);
    EXPECT_FALSE(stack->AddItem(c, 0.2f));
    EXPECT_EQ(stack->Count(), 2);
    // An index past the end or below zero gives null, and an item without a slot is refused on
    // that ground.
    EXPECT_EQ(stack->Slot(2), nullptr);
    EXPECT_EQ(stack->Slot(-1), nullptr);
}

TEST_F(CarryStack, ListensWhileActiveOnlyAndPlaysItsEffectOnEveryUpgrade) {
    MakePlayer();
    SceneObject& fxObject = world.CreateObject("UpgradeFx", &stack->Owner());
    // Kept inactive until playing on wake is turned off; otherwise the effect could start by
    // itself and upset the play count of 1 below.
    fxObject.SetActive(false);
    auto& fx = fxObject.AddComponent<engine::ParticleSystem>();
    fx.playOnAwake = false;
    fxObject.SetActive(true);
    stack->particleUpgrade = &fx;
    Steps(1);
    Events::UpgradedChar.Invoke();
    EXPECT_TRUE(fx.IsPlaying());
    EXPECT_EQ(fx.PlayCount(), 1u);
    Events::MaterialStackedEvent.Invoke();
    EXPECT_EQ(Pulses(), 1);

    // An inactive stack has to ignore both events, so the count stays where it was.
    stack->Owner().SetActive(false);
    Events::MaterialStackedEvent.Invoke();
    Events::UpgradedChar.Invoke();
    EXPECT_EQ(Pulses(), 1);
    stack->Owner().SetActive(true);
    Events::MaterialStackedEvent.Invoke();
    // A second registration left over from the reactivation would have made this 3.
    EXPECT_EQ(Pulses(), 2) << "listening again, once";
    EXPECT_EQ(PlayerStackController::instance(), stack);
}

TEST_F(CarryStack, ThePulseFollowsTheVibrationSetting) {
    MakePlayer();
    Steps(1);
    // Vibration is on at the start, as the other tests get pulses without touching it, so one call
    // turns it off.
    uiManager->DisableOrEnableVibration();
    Events::MaterialStackedEvent.Invoke();
    EXPECT_EQ(Pulses(), 0);
    EXPECT_FALSE(maxMarker->ActiveSelf()) << "the marker is still updated";
}

class WorkerStack : public ::testing::Test, public GameScene {
protected:
    // Three slots match the largest capacity these tests reach, a base of 1 plus a bonus of 2.
    AIStakeController& MakeWorker(int slots = 3) {
        SceneObject& worker = world.CreateObject("Worker");
        worker.tag = TagManager::AI_TAG;
        auto& s = worker.AddComponent<AIStakeController>();
        for (int i = 0; i < slots; ++i) {
            SceneObject& slot = world.CreateObject("Slot" + std::to_string(i), &worker);
            slot.SetLocalPosition(vec3(0.0f, 1.0f + 0.4f * static_cast<float>(i), -0.4f));
            s.stackTransform.emplace_back(&slot);
        }
        return s;
    }
};

TEST_F(WorkerStack, CarriesItsBaseOnlyResettingTheSavedBonusAndRaisesNothing) {
    world.Store().SetInt("maxCollectedAI", 4);
    AIStakeController& s = MakeWorker();
    int raised = 0;
    // Listens before the first step, so an event raised while the worker starts would be counted
    // too.
    Events::MaterialStackedEvent.Add(Callback<>(&s, 1, [&raised] { ++raised; }));
    Steps(1);
    // The default of -1 tells a stored 0 from a missing key: the old bonus of 4 is overwritten,
    // which leaves a capacity of 1 instead of 5.
    EXPECT_EQ(world.Store().GetInt("maxCollectedAI", -1), 0);
    EXPECT_EQ(s.maxStackCount, 1);

    SceneObject& a = Item("A", SecondSectionItems::s_level0);
    EXPECT_TRUE(s.AddItem(a, 0.2f));
    EXPECT_EQ(a.Parent(), s.stackTransform[0].Get());
    EXPECT_FALSE(s.AddItem(Item("B", SecondSectionItems::s_level0), 0.2f));
    EXPECT_EQ(raised, 0);

    // A bonus saved after the start is kept, and the update gives 1 + 2 = 3.
    world.Store().SetInt("maxCollectedAI", 2);
    s.MaxStackCountUpdated();
    EXPECT_EQ(s.maxStackCount, 3);
    SceneObject& b = Item("B2", SecondSectionItems::s_level0);
    SceneObject& c = Item("C", SecondSectionItems::s_level0);
    ASSERT_TRUE(s.AddItem(b, 0.2f));
    ASSERT_TRUE(s.AddItem(c, 0.2f));
    Steps(20);
    // The bottom item goes, so the other two each move down one slot and settle within six steps,
    // as on the player's back.
    ASSERT_TRUE(s.TakeItem(a, nullptr));
    Steps(6);
    EXPECT_EQ(b.Parent(), s.stackTransform[0].Get());
    EXPECT_EQ(c.Parent(), s.stackTransform[1].Get());
    EXPECT_NEAR(glm::length(c.LocalPosition()), 0.0f, 1e-5f);
    EXPECT_EQ(engine::Haptics::Of(world).PulseCount(), 0);
}

} // namespace
