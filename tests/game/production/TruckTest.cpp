/*
 * Follows a truck that refills a material pile, by stepping the world to chosen moments of its
 * trip and looking at the pile, the grid and the truck. The schedule behind the waits is: a check
 * 1 s after the first frame and every 10 s from then on, a 1 s drive out, 0.6 s per package, a 1 s
 * drive home. A check that finds the pile below its limit sends a whole batch. The tests then
 * disturb this by taking items, destroying a package in flight or removing the template, and the
 * last one watches the wheels of the shipped truck.
 */
#include "game/presentation/WheelRoller.h"
#include "tests/game/production/ProductionFixture.h"

#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace production_test;

namespace {

class TruckDeliveries : public ProductionTest {
protected:
    // The hub is made in the initialiser, so it exists before a test builds a place; the packages
    // the truck makes are parented to its boxParent.
    TruckDeliveries() : hub(Hub()) {}

    std::vector<Ref<SceneObject>> Pile(int n) {
        std::vector<Ref<SceneObject>> pile;
        for (int i = 0; i < n; ++i)
            pile.push_back(ItemRef(SecondSectionItems::s_level1, "Old" + std::to_string(i)));
        return pile;
    }
    // The cells the pile's items lie on, as grid indices (-1 for a spot that is no cell).
    static std::vector<int> Cells(const Place& p, const vec3& start) {
        // Each item gets the lowest index whose cell lies within 1e-4 of it. Cell offsets are
        // added to start, which is local to the drop point's parent, so the sum is turned into
        // world space before comparing. Only the first 64 cells are searched; an item beyond them
        // also reports -1.
        std::vector<int> cells;
        for (const auto& item : p.place->singleMaterial) {
            int found = -1;
            for (int k = 0; k < 64 && found < 0; ++k)
                if (glm::distance(item->Position(),
                                  p.drop->Parent()->TransformPoint(start + p.grid->CellOffset(k))) < 1e-4f)
                    found = k;
            cells.push_back(found);
        }
        return cells;
    }

    UISecondManager& hub;
};

} // namespace

TEST_F(TruckDeliveries, APileOfNineGetsAWholeBatchOfTen) {
    // The 10 acts both as the limit the pile is tested against and as the size of a batch, so nine
    // items are below it and grow to 9 + 10 = 19.
    Place p = MaterialPlace(vec3(0.0f), 10, 0.1f, Pile(9));
    SceneObject& truck = p.truck->Owner();
    const vec3 parked = truck.Position();
    engine::Animator* anim = truck.GetComponent<engine::Animator>();
    Frames(1);
    // Read after the first frame. The drop point itself moves from cell to cell, so the cells have
    // to be measured from this stored start.
    const vec3 start = p.grid->startPosOfDropPos;
    // The nine lie on the first nine cells, as nine earlier packages would.
    for (int k = 0; k < 9; ++k) {
        // The order matters: the item goes where the drop point is now, and only then does the
        // grid move the point on to the next cell. After nine rounds it stands on cell 9, where
        // the first package must land.
        p.place->singleMaterial[static_cast<std::size_t>(k)]->SetPosition(p.drop->Position());
        p.grid->DropPointHandle();
    }
    // With the frame above this makes 60, one short of the check, which falls in frame 61: the
    // first frame plus 60 frames of 1/60 s.
    Frames(59);
    EXPECT_FALSE(p.truck->isTruckAlreadyMoving) << "the first check comes 1 s after the first frame";
    Frames(1);
    EXPECT_TRUE(p.truck->isTruckAlreadyMoving);
    Seconds(1.0f);
    EXPECT_LT(glm::distance(truck.Position(), parked + vec3(3.2f, 0.0f, 0.0f)), 1e-5f);
    EXPECT_TRUE(anim->GetBool("isWalking"));

    // One package every 0.6 s: 0.2 s pause, 0.4 s throw.
    Seconds(0.6f);
    EXPECT_EQ(p.place->singleMaterial.size(), 10u);
    Seconds(0.6f * 9.0f);
    EXPECT_EQ(p.place->singleMaterial.size(), 19u) << "the level is tested only before a delivery";
    // The two flags cover different spans: isWalking is already off once the last package has
    // landed, while isTruckAlreadyMoving holds until the truck is home.
    EXPECT_FALSE(anim->GetBool("isWalking"));
    EXPECT_TRUE(p.truck->isTruckAlreadyMoving);
    Seconds(1.0f);
    EXPECT_LT(glm::distance(truck.Position(), parked), 1e-5f);
    EXPECT_FALSE(p.truck->isTruckAlreadyMoving);
    EXPECT_EQ(p.truck->createdPackageCount, 0);

    for (std::size_t i = 9; i < 19; ++i) {
        EXPECT_EQ(p.place->singleMaterial[i]->name, "Package");
        EXPECT_EQ(p.place->singleMaterial[i]->Parent(), hub.boxParent.Get());
    }
    const std::vector<int> cells = Cells(p, start);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(cells[static_cast<std::size_t>(i)], i) << "each item on its own cell";
    // Long enough to pass the checks at 11 s and 21 s.
    Seconds(20.0f);
    EXPECT_EQ(p.place->singleMaterial.size(), 19u) << "a pile at or above the limit gets nothing";
}

TEST_F(TruckDeliveries, AFullPileWaitsForTheNextCheckTenSecondsLater) {
    Place p = MaterialPlace(vec3(0.0f), 10, 0.1f, Pile(10));
    Seconds(2.0f);
    EXPECT_FALSE(p.truck->isTruckAlreadyMoving);
    p.place->singleMaterial.pop_back();
    p.grid->SetTheStackPositonBack(p.place->singleMaterial);
    // About 10.9 s have run by the end of this wait, just before the second check; the 0.2 s that
    // follow carry the clock past it.
    Seconds(8.9f);
    EXPECT_FALSE(p.truck->isTruckAlreadyMoving) << "nothing between two checks";
    Seconds(0.2f);
    EXPECT_TRUE(p.truck->isTruckAlreadyMoving) << "the check 11 s after the first frame";
}

TEST_F(TruckDeliveries, ItemsTakenDuringTheUnloadingFreeCellsForTheNextPackages) {
    PlayerStackController& stack = Player();
    Place p = MaterialPlace(vec3(0.0f), 4, 0.1f);
    Frames(1);
    const vec3 start = p.grid->startPosOfDropPos;
    // The truck arrives at 2.0 s and packages land at 2.6, 3.2, 3.8 and 4.4 s, so 3.3 s falls
    // between the second and the third.
    Seconds(3.3f); // the truck is out, two of its four packages are on the pile
    ASSERT_EQ(p.place->singleMaterial.size(), 2u);
    Enter(stack.Owner(), p.place->Owner());
    Seconds(0.5f);
    EXPECT_EQ(stack.Count(), 2) << "the player empties the pile";
    Seconds(2.0f);
    ASSERT_FALSE(p.truck->isTruckAlreadyMoving);
    EXPECT_EQ(Cells(p, start), (std::vector<int>{0, 1})) << "the last two packages fill the freed cells";
}

TEST_F(TruckDeliveries, APackageDestroyedInFlightDoesNotStopTheDeliveryNorTheNextOne) {
    Place p = MaterialPlace(vec3(0.0f), 3, 0.1f);
    Frames(1);
    // The first throw runs from 2.2 s to 2.6 s, so at 2.3 s its package is the single child of
    // boxParent and not yet on the pile.
    Seconds(1.0f + 1.0f + 0.2f + 0.1f); // out, and the first package in the air
    ASSERT_TRUE(p.truck->isTruckAlreadyMoving);
    SceneObject* boxes = hub.boxParent.Get();
    ASSERT_EQ(boxes->ChildCount(), 1);
    world.Destroy(*boxes->GetChild(0));
    // The rest of the first throw with 0.1 s to spare, two more packages and the drive home. The
    // lost package still counts towards the batch, which is why two land and not three.
    Seconds(0.4f + 0.6f * 2.0f + 1.0f);
    EXPECT_FALSE(p.truck->isTruckAlreadyMoving) << "back home after the rest of the batch";
    EXPECT_EQ(p.place->singleMaterial.size(), 2u) << "the destroyed package never landed";
    Seconds(10.0f);
    EXPECT_EQ(p.place->singleMaterial.size(), 5u) << "the next check delivers again";
}

TEST_F(TruckDeliveries, ATruckWithoutItsPackageSaysSoOnceAndStaysReady) {
    std::vector<std::string> lines;
    world.log.sink = [&lines](const std::string& line) { lines.push_back(line); };
    SceneObject& o = world.NewObjectUnderConstruction("Place", nullptr);
    o.AddComponent<MaterialPlaceController>();
    SceneObject& truckObject = world.NewObjectUnderConstruction("Truck", &o);
    auto& grid = truckObject.AddComponent<StackSystem>();
    grid.stackData = Spacing(1.0f, 0.5f, 1.0f);
    grid.materialDropPos = &world.NewObjectUnderConstruction("Drop", &o);
    auto& truck = truckObject.AddComponent<TruckController>();
    truck.instantiatePos = &truckObject;
    world.FinishConstruction(o);
    // Covers the checks at 1, 11 and 21 s: three chances to complain, one line expected.
    Seconds(25.0f);
    EXPECT_FALSE(truck.isTruckAlreadyMoving);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"Truck\" has no materialPrefab"), std::string::npos) << lines[0];

    // A template that goes missing during a delivery ends it: the truck drives home, ready again.
    Place p = MaterialPlace(vec3(20.0f, 0.0f, 0.0f), 3, 0.1f);
    // The truck has just arrived and is in the 0.2 s pause before its first package. Unloading
    // three would keep it away until about 5 s, so being home 2 s from here shows that the batch
    // was cut short.
    Seconds(2.1f);
    ASSERT_TRUE(p.truck->isTruckAlreadyMoving);
    p.truck->materialPrefab.Reset();
    Seconds(2.0f);
    EXPECT_FALSE(p.truck->isTruckAlreadyMoving);
    EXPECT_EQ(p.truck->createdPackageCount, 0);
}

// The shipped material place: its truck's wheels roll with it as it drives out and back.
TEST_F(TruckDeliveries, TheShippedTrucksWheelsTurnWhileItDrives) {
    std::vector<engine::LoadError> errors;
    SceneObject* prefab = world.Assets().LoadTemplate("templates/material_place.json", errors);
    ASSERT_TRUE(prefab) << engine::JoinErrors(errors);
    SceneObject& place = world.Instantiate(*prefab, vec3(0.0f), engine::kIdentityRotation, nullptr);
    SceneObject* truck = place.Find("Truck");
    ASSERT_TRUE(truck);
    auto* roller = truck->GetComponent<WheelRoller>();
    ASSERT_TRUE(roller);
    ASSERT_EQ(roller->wheels.size(), 4u);
    for (const auto& wheel : roller->wheels)
        ASSERT_TRUE(wheel && wheel->Parent() == truck);
    SceneObject& wheel = *roller->wheels[0];
    const engine::quat parked = wheel.LocalRotation();
    const vec3 home = truck->Position();

    // Out at the first check (1 s), a second's drive; halfway there the wheels have turned.
    Seconds(1.5f);
    EXPECT_GT(truck->Position().x, home.x + 0.5f);
    // The absolute value is needed because q and -q are the same rotation. The dot product is the
    // cosine of half the angle between them, so 0.999 asks for a turn of at least about 5 degrees.
    EXPECT_LT(std::abs(glm::dot(wheel.LocalRotation(), parked)), 0.999f) << "the wheels stand still";
    Seconds(1.0f);
    EXPECT_NEAR(truck->Position().x, home.x + TruckController::kDriveDistance, 1e-3f);
    // The sign of rolled depends on the direction of turning; here only the distance counts, which
    // must equal the way driven.
    EXPECT_NEAR(std::abs(roller->rolled), TruckController::kDriveDistance, 1e-3f);
}
