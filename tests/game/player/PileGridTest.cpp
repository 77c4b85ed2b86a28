/*
 * Checks how the drop position of a pile walks over a grid two lines by two columns wide, layer
 * upon layer. DropPointHandle advances it by one cell, SetTheStackPositonBack places it by the
 * number of items in a list, and CellOffset gives the offset of a numbered cell. The tests hold
 * these three to the same order of cells, always measuring from where the drop position started.
 */
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "game/player/StackSO.h"
#include "game/player/StackSystem.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using engine::Ref;
using engine::SceneObject;
using engine::vec3;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A pile whose drop position starts away from the pile's origin, so that offsets are measured
// from the start position rather than from zero.
class PileGrid : public ::testing::Test {
protected:
    // The pile is moved and turned by 90 degrees, so code that mixed up world and local axes would
    // put the offsets on the wrong axis.
    PileGrid() {
        SceneObject& pile = world.CreateObject("Pile");
        pile.SetPosition(vec3(10.0f, 0.0f, -4.0f));
        pile.SetEulerAngles(vec3(0.0f, 90.0f, 0.0f));
        drop = &world.CreateObject("Drop", &pile);
        drop->SetLocalPosition(kStart);
        grid = &pile.AddComponent<StackSystem>();
        grid->materialDropPos = drop;
        spacing = std::make_shared<StackSO>();
        spacing->x = 1.0f;
        spacing->y = 0.5f;
        spacing->z = 1.0f;
        grid->stackData = spacing;
        // The drop position and the spacing must be set before this frame: the grid keeps the
        // drop's place as its start position, and every offset counts from there.
        world.Step(kFrame);
    }

    vec3 Offset() const { return drop->LocalPosition() - kStart; }

    // A list standing for a pile of n items.
    std::vector<Ref<SceneObject>> Pile(int n) {
        std::vector<Ref<SceneObject>> items;
        for (int i = 0; i < n; ++i)
            items.emplace_back(&world.CreateObject("Item"));
        return items;
    }

    static inline const vec3 kStart{0.5f, 0.25f, -1.5f};
    engine::World world;
    SceneObject* drop = nullptr;
    StackSystem* grid = nullptr;
    std::shared_ptr<StackSO> spacing;
};

void ExpectNear(const vec3& actual, const vec3& expected, const char* what, int k) {
    // Compares by distance, since repeated steps and the turned parent can leave small rounding
    // errors; k only labels the failure message.
    EXPECT_NEAR(glm::distance(actual, expected), 0.0f, 1e-5f)
        << what << " " << k << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ")";
}

TEST_F(PileGrid, TheDropPositionVisitsTheLinesThenTheColumnsThenGoesALayerUp) {
    EXPECT_EQ(grid->startPosOfDropPos, kStart);
    // Cell k lies at z = k % 2, x = (k / 2) % 2 and y = 0.5 x (k / 4), with whole-number division.
    // For k = 5 that is z 1, x 0, y 0.5, the last entry.
    const std::vector<vec3> expected{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}, {0, 0.5f, 0}, {0, 0.5f, 1}};
    for (int k = 0; k < static_cast<int>(expected.size()); ++k) {
        ExpectNear(Offset(), expected[static_cast<std::size_t>(k)], "item", k);
        grid->DropPointHandle();
    }
    // Further on, the walk keeps to the formula of the k-th cell.
    for (int k = 6; k < 13; ++k) {
        ExpectNear(Offset(), grid->CellOffset(k), "cell", k);
        grid->DropPointHandle();
    }
}

TEST_F(PileGrid, PuttingTheDropPositionBackLandsOnTheCellOfTheNewCount) {
    std::vector<Ref<SceneObject>> pile = Pile(5);
    // Five advances reach cell 5, the next free place above five items. With one taken, the count
    // of 4 leads back to cell 4, the first of the second layer.
    for (int k = 0; k < 5; ++k)
        grid->DropPointHandle();
    pile.pop_back(); // the top item is taken
    grid->SetTheStackPositonBack(pile);
    ExpectNear(Offset(), vec3(0.0f, 0.5f, 0.0f), "after taking from", 5);
    EXPECT_EQ(grid->line, 0);
    EXPECT_EQ(grid->column, 0);
    // The next delivery fills the freed cell and the walk goes on from there.
    grid->DropPointHandle();
    ExpectNear(Offset(), vec3(0.0f, 0.5f, 1.0f), "next", 5);
}

TEST_F(PileGrid, EveryCountPutsTheDropPositionOnItsCellWithItsLineAndColumn) {
    struct Cell {
        int line, column;
    };
    const std::vector<Cell> cells{{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Each pass ends one cell beyond its count, so the next, smaller count lies two cells back.
    // The position must therefore come from the count and not from a single step backwards.
    for (int n = 9; n >= 0; --n) {
        grid->SetTheStackPositonBack(Pile(n));
        ExpectNear(Offset(), grid->CellOffset(n), "count", n);
        EXPECT_EQ(grid->line, cells[static_cast<std::size_t>(n % 4)].line) << n;
        EXPECT_EQ(grid->column, cells[static_cast<std::size_t>(n % 4)].column) << n;
        // Starting from there, one advance reaches the cell after it.
        grid->DropPointHandle();
        ExpectNear(Offset(), grid->CellOffset(n + 1), "advanced from", n);
    }
}

TEST_F(PileGrid, WithoutSpacingDataOrDropPositionNothingMoves) {
    grid->stackData.reset();
    grid->DropPointHandle();
    grid->SetTheStackPositonBack(Pile(5));
    ExpectNear(Offset(), vec3(0.0f), "no spacing", 0);
    EXPECT_EQ(grid->CellOffset(5), vec3(0.0f));

    // With the spacing restored, the drop position is the only thing absent in the second half.
    grid->stackData = spacing;
    world.Destroy(*drop);
    // After this frame the drop object is gone, so Offset must not be called any more; only the
    // line and the column can still be checked.
    world.Step(kFrame);
    grid->DropPointHandle();
    grid->SetTheStackPositonBack(Pile(3));
    EXPECT_EQ(grid->line, 1) << "the cell is still known";
    EXPECT_EQ(grid->column, 1);
}

} // namespace
