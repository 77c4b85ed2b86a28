/*
 * Runs the car line frame by frame and checks when cars are made, where they stand and which
 * places are held. Each test builds a rail through the fixture, steps until a condition holds,
 * then compares car positions and the `isEmpty` flags of `railPlaces`. Place 0 is the spawn place,
 * place 1 the engine place and place 2 the bodywork place. A held place stalls the car before it,
 * and that car in turn stalls the one behind. Frame counts stand for time at 60 frames per second.
 */
#include "tests/game/assembly/AssemblyFixture.h"

#include <functional>

using namespace assembly_test;

namespace {

class RailLine : public AssemblyTest {
protected:
    // Steps until `done` holds; answers the number of frames it took (-1 past `limit`).
    int FramesUntil(const std::function<bool()>& done, int limit = 600) {
        // `done` is asked before the first step, so a condition that already holds answers 0. That
        // is why callers compare with `ASSERT_GE(..., 0)` and not with true.
        for (int n = 0; n <= limit; ++n) {
            if (done()) return n;
            Frames(1);
        }
        return -1;
    }
    static int PlaceOf(const CarController& car) {
        return car.Owner().GetComponent<CarRailController>()->_placeIndex;
    }

    // Builds the engine stage of `car` at once, as three parts delivered would.
    void FinishEngine(PlayerStackController& stack, CarController& car) {
        Carry(stack, {FirstSectionItems::f_level1, FirstSectionItems::f_level1, FirstSectionItems::f_level1});
        Enter(stack.Owner(), car.Owner());
        // A failed ASSERT returns from this helper alone: the player then stays in the trigger and
        // the calling test runs on.
        ASSERT_GE(FramesUntil([&] { return car._currentCarProgress == CarProgress::progress_2; }), 0);
        Leave(stack.Owner());
    }
};

} // namespace

TEST_F(RailLine, TheFirstCarIsMadeOneSecondAfterTheSpawnCheckAndDrivesOnToTheEnginePlace) {
    Rail r = MakeRail(Model{});
    Frames(1);
    EXPECT_FALSE(r.rail->railPlaces[0].isEmpty) << "the first spawn check holds place 0 at once";
    EXPECT_TRUE(Cars().empty());
    EXPECT_EQ(FramesUntil([&] { return !Cars().empty(); }), 60) << "made 1 s after the check";
    CarController* car = OnlyCar();
    ASSERT_TRUE(car);
    EXPECT_EQ(car->Owner().Position(), PlaceAt(*r.rail, 0));
    EXPECT_NEAR(car->Owner().EulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(car->railController.Get(), r.rail);
    EXPECT_TRUE(r.chain->HasCollider(*car->Owner().GetComponent<CarRailController>()->SwayChainCollider));
    Frames(1);
    // True means free: the car holds place 1 from the moment it sets off, 30 frames before it
    // arrives there.
    EXPECT_EQ(Empty(*r.rail), (std::vector<bool>{true, false, true, true, true, true}))
        << "its first frame takes the engine place and frees the spawn place";
    EXPECT_EQ(FramesUntil([&] { return car->levelMachine == FirstSectionItems::f_level1; }), 30)
        << "a 0.5 s move";
    EXPECT_EQ(car->Owner().Position(), PlaceAt(*r.rail, 1));
    EXPECT_TRUE(car->BoxTrigger()->IsEnabled());
    EXPECT_EQ(CountText(*car), "0 / 3");
    EXPECT_TRUE(CountShown(*car));
    EXPECT_TRUE(car->Owner().GetChild(0)->ActiveSelf() && car->Owner().GetChild(1)->ActiveSelf());
    EXPECT_TRUE(car->_material->GetComponent<engine::Outline>()->IsEnabled());
    EXPECT_FLOAT_EQ(
        car->_material->GetComponent<engine::MeshRenderer>()->SharedMaterial(0)->GetFloat("_FillLine"),
        0.45f);
    EXPECT_EQ(PlaceOf(*car), 1);
}

TEST_F(RailLine, TheNextCarWaitsForAFreeSpawnPlaceAndComesWithinThreeSeconds) {
    Rail r = MakeRail(Model{});
    ASSERT_GE(FramesUntil([&] { return Cars().size() == 1; }), 0);
    Frames(1); // the first car leaves place 0 here
    const int second = FramesUntil([&] { return Cars().size() == 2; });
    EXPECT_GT(second, 0);
    EXPECT_LE(second, 180) << "at most one 2 s check period plus the 1 s creation";
    auto cars = Cars();
    ASSERT_EQ(cars.size(), 2u);
    // Two seconds are ample for the 0.5 s move, so a car still on place 0 is really waiting.
    Frames(120);
    EXPECT_EQ(cars[1]->Owner().Position(), PlaceAt(*r.rail, 0))
        << "the engine place is held: it waits on place 0";
    EXPECT_EQ(Empty(*r.rail), (std::vector<bool>{false, false, true, true, true, true}));
    EXPECT_EQ(PlaceOf(*cars[1]), 0);
    // 240 frames are 4 s, longer than a full 2 s check period plus the 1 s creation, so a third
    // car would have shown up by now.
    Frames(240);
    EXPECT_EQ(Cars().size(), 2u) << "no car is made while place 0 is held";
}

TEST_F(RailLine, AFinishedCarWaitsWhileThePlaceAheadIsHeldAndTheCarsBehindStay) {
    Rail r = MakeRail(Model{});
    PlayerStackController& stack = ReadyPlayer();
    ASSERT_GE(FramesUntil([&] {
                  return Cars().size() == 1 && Cars()[0]->levelMachine == FirstSectionItems::f_level1;
              }),
              0);
    CarController* first = Cars()[0];
    // Someone holds the bodywork place.
    r.rail->railPlaces[2].isEmpty = false;
    FinishEngine(stack, *first);
    ASSERT_GE(FramesUntil([&] { return Cars().size() == 2; }), 0);
    CarController* second = Cars()[1];
    Frames(300);
    EXPECT_EQ(first->Owner().Position(), PlaceAt(*r.rail, 1)) << "held up in front";
    EXPECT_FALSE(first->BoxTrigger()->IsEnabled());
    EXPECT_FALSE(CountShown(*first));
    EXPECT_EQ(second->Owner().Position(), PlaceAt(*r.rail, 0)) << "the car behind stays";
    EXPECT_EQ(Cars().size(), 2u);

    // The place ahead comes free: the pipeline moves up one place each.
    r.rail->railPlaces[2].isEmpty = true;
    ASSERT_GE(FramesUntil([&] { return first->levelMachine == FirstSectionItems::f_level2; }, 90), 0);
    EXPECT_EQ(first->Owner().Position(), PlaceAt(*r.rail, 2));
    EXPECT_TRUE(first->BoxTrigger()->IsEnabled());
    EXPECT_EQ(CountText(*first), "0 / 4");
    EXPECT_TRUE(first->Owner().GetComponent<CarRailController>()->SwayChainCollider->IsEnabled())
        << "the sway collider joins as the car leaves the engine place";
    ASSERT_GE(FramesUntil([&] { return second->levelMachine == FirstSectionItems::f_level1; }, 90), 0);
    EXPECT_EQ(second->Owner().Position(), PlaceAt(*r.rail, 1));
    // Both cars moved up by one: places 1 and 2 are held, and place 0 is free until the next spawn
    // check.
    EXPECT_EQ(Empty(*r.rail), (std::vector<bool>{true, false, false, true, true, true}));
    // The limit of 120 frames equals one 2 s check period.
    EXPECT_GE(FramesUntil([&] { return !r.rail->railPlaces[0].isEmpty; }, 120), 0)
        << "the next spawn check holds place 0 for a third car";
}
