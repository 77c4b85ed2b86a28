/*
 * Brings cars to the paint place and checks the colour panel, the painting and the short roll that
 * makes a car ready to park. All cars listen to the same three buttons, and a click counts for the
 * car the player stands at, as long as it has not been painted. From the click on, the car moves
 * to progress_6, takes the colour piece by piece and then rolls forward. Cars must pass the four
 * building stages in order first, so most tests start with BuiltCar.
 */
#include "tests/game/assembly/AssemblyFixture.h"

#include <algorithm>
#include <functional>

using namespace assembly_test;

namespace {

using L = FirstSectionItems;

class PaintStation : public AssemblyTest {
protected:
    // Returns 0 without stepping when the condition already holds and -1 when the limit runs out.
    // 900 frames are about 15 s.
    int FramesUntil(const std::function<bool()>& done, int limit = 900) {
        for (int n = 0; n <= limit; ++n) {
            if (done()) return n;
            Frames(1);
        }
        return -1;
    }
    // With a count of 0 the part brought is not used up and stays on the stack. The later stages
    // are not held up by it, since a car passes over parts of another level.
    void BuildStage(PlayerStackController& stack, CarController& car, L level, int count, L next) {
        // A stage without pieces still needs one matching part brought to close it.
        Carry(stack, std::vector<L>(static_cast<std::size_t>(std::max(count, 1)), level));
        Enter(stack.Owner(), car.Owner());
        ASSERT_GE(FramesUntil([&] { return car.levelMachine == next; }), 0)
            << "stage of level " << int(level);
        Leave(stack.Owner());
    }
    // A car of `model` built on a rail of its own and standing at its paint place.
    CarController& BuiltCar(PlayerStackController& stack, const Model& model, const vec3& origin,
                            const std::string& name) {
        Rail r = MakeRail(model, origin, name);
        rails.push_back(r);
        CarController* car = nullptr;
        // Picks the car by its rail, because Cars() also lists those of rails built earlier: a
        // second call would otherwise find the first car.
        EXPECT_GE(FramesUntil([&] {
                      for (CarController* c : Cars())
                          if (c->railController.Get() == r.rail && c->levelMachine == L::f_level1) car = c;
                      return car != nullptr;
                  }),
                  0);
        // Comes after the wait, since the rail has to be running to make the car and bring it to
        // its first place.
        r.rail->SetEnabled(false); // one car is enough
        BuildStage(stack, *car, L::f_level1, model.engine, L::f_level2);
        BuildStage(stack, *car, L::f_level2, model.bodywork, L::f_level3);
        BuildStage(stack, *car, L::f_level3, model.glass, L::f_level4);
        BuildStage(stack, *car, L::f_level4, model.tires, L::f_level5);
        return *car;
    }
    engine::Button& ColorButton(int i) { return *panel->GetChild(i)->GetComponent<engine::Button>(); }
    // The tests compare the returned pointer, so a piece counts as painted when it uses that very
    // material, not one that merely looks alike.
    static std::shared_ptr<engine::Material> MaterialOf(const Ref<SceneObject>& piece) {
        return piece->GetComponent<engine::MeshRenderer>()->SharedMaterial(0);
    }

    std::vector<Rail> rails;
};

} // namespace

TEST_F(PaintStation, TheChosenColourPaintsPieceByPieceAndTheCarRollsForwardReady) {
    PlayerStackController& stack = ReadyPlayer();
    CarController& car = BuiltCar(stack, Model{3, 2, 2, 4}, vec3(0.0f), "Rail");
    auto& paint = *car.Owner().GetComponent<CarPaintController>();
    // A reference into the vector: another BuiltCar call in this test could move the elements and
    // leave it dangling.
    const Rail& r = rails[0];
    Enter(stack.Owner(), car.Owner());
    EXPECT_TRUE(panel->ActiveSelf()) << "the colour panel opens at the paint place";
    EXPECT_EQ(panel->GetChild(1)->GetComponent<engine::Image>()->sprite, paint.ui_Images[1]);
    // No frame is stepped until the checks on the first two panels are done, so everything
    // expected there happens inside the click itself, the first panel's colour included.
    ColorButton(1).Invoke();
    EXPECT_FALSE(panel->ActiveSelf());
    EXPECT_EQ(car._currentCarProgress, CarProgress::progress_6);
    EXPECT_TRUE(paint.isAlreadyDone);
    EXPECT_TRUE(r.paintMachine->GetBool("isWalking"));
    EXPECT_EQ(r.paintMesh->SharedMaterial(1), green);
    EXPECT_TRUE(r.spray->IsPlaying());
    EXPECT_EQ(r.spray->startColor, green->color);
    EXPECT_EQ(paint.BubbleJigglyParticleEffect->startColor, green->color);
    EXPECT_EQ(MaterialOf(car.bodyWorkObjects[0]), green);
    EXPECT_NE(MaterialOf(car.bodyWorkObjects[1]), green) << "one piece every 0.1 s";
    Frames(6);
    EXPECT_EQ(MaterialOf(car.bodyWorkObjects[1]), green);
    EXPECT_NE(MaterialOf(paint.carLastPiece), green);
    // The order is panel 0 at the click, panel 1 after 0.1 s (6 frames) and the last piece after
    // 0.2 s (12 frames), which also stops the machine and the spray.
    Frames(6);
    EXPECT_EQ(MaterialOf(paint.carLastPiece), green);
    EXPECT_FALSE(r.paintMachine->GetBool("isWalking"));
    EXPECT_FALSE(r.spray->IsPlaying());
    EXPECT_FALSE(r.chain->HasCollider(*car.Owner().GetComponent<CarRailController>()->SwayChainCollider));
    const vec3 start = car.Owner().Position();
    // 0.9 s is 54 frames, and 52 to 56 are accepted. The start position is read just before, while
    // the car still stands at the paint place.
    const int rolled = FramesUntil([&] { return car.Owner().GetComponent<CarGoParking>()->isCarReady; });
    EXPECT_NEAR(rolled, (0.5 + 0.4) * 60, 2.0);
    EXPECT_NEAR(glm::length(car.Owner().Position() - (start + vec3(1.5f, 0.0f, 0.0f))), 0.0f, 1e-4f)
        << "1.5 m along its heading (+x)";
    EXPECT_EQ(raised.n["railPaint"], 1);
    EXPECT_FALSE(r.rail->railPlaces[5].isEmpty) << "the painted car holds the paint place until it parks";

    // The player has to leave first, so that the second Enter is a new arrival and could open the
    // panel again.
    Leave(stack.Owner());
    Enter(stack.Owner(), car.Owner());
    EXPECT_FALSE(panel->ActiveSelf()) << "never again for this car";
}

TEST_F(PaintStation, AClickReachesOnlyTheCarThePlayerStandsAt) {
    PlayerStackController& stack = ReadyPlayer();
    CarController& a = BuiltCar(stack, Model{3, 1, 1, 1}, vec3(0.0f), "RailA");
    CarController& b = BuiltCar(stack, Model{3, 1, 1, 1}, vec3(0.0f, 0.0f, 8.0f), "RailB");
    EXPECT_EQ(ColorButton(0).ListenerCount(), 2u) << "every car listens to the shared buttons";
    Enter(stack.Owner(), b.Owner());
    ColorButton(2).Invoke();
    EXPECT_EQ(b._currentCarProgress, CarProgress::progress_6);
    EXPECT_EQ(a._currentCarProgress, CarProgress::progress_5) << "the player is not at this one";
    // The player is still at the second car, so this click is refused because that car has its
    // colour, not for want of a player. The 30 frames give a second coat time to show.
    ColorButton(0).Invoke();
    Frames(30);
    EXPECT_EQ(MaterialOf(b.bodyWorkObjects[0]), blue) << "painted once, in the first colour clicked";
    EXPECT_NE(MaterialOf(a.bodyWorkObjects[0]), red);
}

TEST_F(PaintStation, ACarWithoutPanelsIsPaintedAtOnce) {
    PlayerStackController& stack = ReadyPlayer();
    CarController& car = BuiltCar(stack, Model{3, 0, 1, 1}, vec3(0.0f), "Rail");
    auto& paint = *car.Owner().GetComponent<CarPaintController>();
    Enter(stack.Owner(), car.Owner());
    ColorButton(0).Invoke();
    // With no panels there is no 0.1 s step to wait for, so the last piece has its colour before a
    // frame has passed.
    EXPECT_EQ(MaterialOf(paint.carLastPiece), red) << "only the last piece, at once";
    const int ready = FramesUntil([&] { return car.Owner().GetComponent<CarGoParking>()->isCarReady; });
    EXPECT_NEAR(ready, (0.5 + 0.4) * 60, 2.0);
}

TEST_F(PaintStation, ADestroyedCarTakesItsThreeButtonListenersWithIt) {
    PlayerStackController& stack = ReadyPlayer();
    Rail r = MakeRail(Model{});
    ASSERT_GE(FramesUntil([&] { return !Cars().empty(); }), 0);
    Frames(1);
    // Keeps the rail from making another car, whose listeners would spoil the counts of 1 and 0
    // below.
    r.rail->SetEnabled(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ColorButton(i).ListenerCount(), 1u);
    CarController* car = OnlyCar();
    ASSERT_TRUE(car);
    Enter(stack.Owner(), car->Owner());
    // Destroyed while the player stands at it, and the frame after lets the destruction finish
    // before the listeners are counted.
    world.Destroy(car->Owner());
    Frames(1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ColorButton(i).ListenerCount(), 0u);
    for (int i = 0; i < 3; ++i)
        ColorButton(i).Invoke(); // reaches nobody
    Frames(2);
    EXPECT_TRUE(Cars().empty());
}

TEST_F(PaintStation, APlayerWaitingAtThePaintPlaceSeesThePanelOpenAsTheCarArrives) {
    PlayerStackController& stack = ReadyPlayer();
    Rail r = MakeRail(Model{3, 1, 1, 1});
    CarController* car = nullptr;
    ASSERT_GE(FramesUntil([&] {
                  // Assigned inside the condition, so `car` is set for the rest of the test once
                  // the wait succeeds. OnlyCar gives null while there is no car, hence the check
                  // before levelMachine is read.
                  car = OnlyCar();
                  return car && car->levelMachine == L::f_level1;
              }),
              0);
    r.rail->SetEnabled(false);
    BuildStage(stack, *car, L::f_level1, 3, L::f_level2);
    BuildStage(stack, *car, L::f_level2, 1, L::f_level3);
    BuildStage(stack, *car, L::f_level3, 1, L::f_level4);
    Carry(stack, {L::f_level4});
    Enter(stack.Owner(), car->Owner());
    // Waits for progress_5 and not for f_level5: the progress turns when the last tire is on, the
    // level when the car has reached its next place. BuildStage would wait for the second and miss
    // the time between them.
    ASSERT_GE(FramesUntil([&] { return car->_currentCarProgress == CarProgress::progress_5; }), 0);
    EXPECT_FALSE(panel->ActiveSelf()) << "built, but still at the tire place with its box trigger off";
    // The player has to be at the paint place before the car gets there, so that no walk into the
    // trigger can open the panel.
    Teleport(stack.Owner(), PlaceAt(*r.rail, 5));
    ASSERT_GE(FramesUntil([&] { return car->isPaintable; }), 0);
    Frames(2);
    EXPECT_TRUE(panel->ActiveSelf()) << "the box trigger coming on around the player counts as an enter";
}

TEST_F(PaintStation, LeavingAnyCarHidesThePanel) {
    PlayerStackController& stack = ReadyPlayer();
    CarController& car = BuiltCar(stack, Model{3, 1, 1, 1}, vec3(0.0f), "Rail");
    Enter(stack.Owner(), car.Owner());
    ASSERT_TRUE(panel->ActiveSelf());
    Leave(stack.Owner());
    EXPECT_FALSE(panel->ActiveSelf());
    // Leaving also clears the player the paint controller remembers, so the click below finds
    // nobody at the car and its progress stays put.
    EXPECT_FALSE(car.Owner().GetComponent<CarPaintController>()->player);
    ColorButton(0).Invoke();
    EXPECT_EQ(car._currentCarProgress, CarProgress::progress_5) << "a click from afar does nothing";
}
