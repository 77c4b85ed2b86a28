/*
 * Builds cars stage by stage with a simulated player and checks which parts a car takes from the
 * stack, when it takes them and when a stage closes. A typical test gets a car waiting at its
 * first place, loads the stack, brings the player to the car and then steps frames while it polls
 * the car's state. Stage order matters: a later stage is reached by finishing the earlier ones
 * first. Durations become frame counts at 60 frames a second, so 0.24 s is 14.4 frames, and the
 * tolerances absorb the rounding to whole frames.
 */
#include "tests/game/assembly/AssemblyFixture.h"

#include <functional>

using namespace assembly_test;

namespace {

using L = FirstSectionItems;

class CarBuild : public AssemblyTest {
protected:
    // Checks the condition before it steps a frame, so a condition that already holds returns 0
    // and leaves the world as it was. The default limit of 600 is about 10 s of game time; when it
    // runs out the result is -1, which is why callers test for >= 0.
    int FramesUntil(const std::function<bool()>& done, int limit = 600) {
        for (int n = 0; n <= limit; ++n) {
            if (done()) return n;
            Frames(1);
        }
        return -1;
    }

    // A rail with one car standing at its engine place, and the player away from it.
    CarController& CarAtEngine(const Model& model = Model{}) {
        rail = MakeRail(model);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return a reference. The emptiness check comes first so that Cars()[0] is not read
        // before the rail has made a car.
        EXPECT_GE(FramesUntil([&] { return !Cars().empty() && Cars()[0]->levelMachine == L::f_level1; }), 0);
        return *Cars().at(0);
    }
    // Delivers whatever the stage needs and waits until the car stands at its next place.
    void BuildStage(PlayerStackController& stack, CarController& car, L level, int count, L next) {
        std::vector<L> parts(static_cast<std::size_t>(count), level);
        Carry(stack, parts);
        Enter(stack.Owner(), car.Owner());
        // A failed ASSERT leaves only this helper: Leave is then skipped and the calling test
        // carries on with the player still at the car.
        ASSERT_GE(FramesUntil([&] { return car.levelMachine == next; }), 0)
            << "stage of level " << int(level);
        Leave(stack.Owner());
    }
    // Lists the stack from bottom to top, so the last name is the part a car looks at first. A
    // reference whose object is gone gets a marker instead of being dereferenced.
    std::vector<std::string> StackNames(const PlayerStackController& stack) {
        std::vector<std::string> names;
        for (const auto& i : stack.stackedMaterials)
            names.push_back(i ? i->name : "<dead>");
        return names;
    }

    // Set by CarAtEngine or by a test that calls MakeRail itself, so read it only after one of
    // them.
    Rail rail;
};

} // namespace

TEST_F(CarBuild, FiveEnginePartsForAThreePartEngineTakeThreeTopFirstAndPopTheCar) {
    CarController& car = CarAtEngine();
    PlayerStackController& stack = ReadyPlayer();
    Carry(stack, {L::f_level1, L::f_level1, L::f_level1, L::f_level1, L::f_level1});
    // Both lists grow together, one entry for each change of the stack's size seen, so counts[i]
    // is the text shown at frame takenAt[i].
    std::vector<std::string> counts;
    std::vector<int> takenAt;
    int frame = 0;
    Enter(stack.Owner(), car.Owner());
    // Enter has already stepped two frames and the car takes its first part within them, so
    // counting starts at 2 and the first take is recorded before the loop.
    frame = 2;
    std::size_t carried = stack.stackedMaterials.size();
    takenAt.push_back(frame);
    counts.push_back(CountText(car));
    // The loop ends when the stage turns, which leaves the turning frame in `frame` for the timing
    // check below. 120 is just a bound: the turn is due near 2 + 14.4 + 14.4 + 35.4, about frame
    // 66.
    while (frame < 120 && car._currentCarProgress == CarProgress::progress_1) {
        Frames(1);
        ++frame;
        if (stack.stackedMaterials.size() != carried) {
            carried = stack.stackedMaterials.size();
            takenAt.push_back(frame);
            counts.push_back(CountText(car));
        }
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"1 / 3", "2 / 3", "3 / 3"}));
    ASSERT_EQ(takenAt.size(), 3u);
    // One part every progressionTime + 0.04 s = 0.24 s: 14.4 frames, so 14 or 15 apart.
    EXPECT_NEAR(takenAt[1] - takenAt[0], 14.4, 0.6);
    EXPECT_NEAR(takenAt[2] - takenAt[1], 14.4, 0.6);
    EXPECT_EQ(StackNames(stack), (std::vector<std::string>{"Part0", "Part1"})) << "taken top first, two left";
    EXPECT_EQ(raised.n["justPutOneMaterial"], 3);
    EXPECT_EQ(hub->moneyCreationField->ChildCount(), 3) << "three labels";
    for (SceneObject* l : hub->moneyCreationField->Children())
        EXPECT_EQ(l->GetComponent<engine::Text>()->GetText(), "+1");
    // The pop: the stage turns 0.35 s after the last part's flight, and the count goes.
    EXPECT_EQ(car._currentCarProgress, CarProgress::progress_2);
    EXPECT_EQ(raised.n["railEngine"], 1);
    EXPECT_FALSE(CountShown(car));
    EXPECT_FALSE(car._material->GetComponent<engine::Outline>()->IsEnabled());
    // 0.59 s is 35.4 frames, so a gap of 35 or 36 frames passes.
    EXPECT_NEAR(frame - takenAt[2], (0.24 + 0.35) * 60, 1.0);
    // The fill line starts at 0.45 and rises by 0.065 a part: 0.45 + 0.195 = 0.645 after three.
    EXPECT_NEAR(car._material->GetComponent<engine::MeshRenderer>()->SharedMaterial(0)->GetFloat("_FillLine"),
                0.45f + 3 * 0.065f, 1e-5f);
    EXPECT_TRUE(car.engineLocation->Children().empty() || car.engineLocation->ChildCount() <= 1)
        << "landed pieces vanish 0.05 s after landing";
    // A label pays 1.5 s after it appears, which is 90 frames. All three were up before this wait
    // began, so all have paid at its end.
    Frames(90);
    EXPECT_EQ(Score(), 3) << "three labels of 1, without the multiplier";
}

TEST_F(CarBuild, TheTakenPartLeavesItsStackTweensEvenMidFlightAndTheFlyingPieceLandsInTheBay) {
    CarController& car = CarAtEngine();
    PlayerStackController& stack = ReadyPlayer();
    Enter(stack.Owner(), car.Owner());
    Leave(stack.Owner());
    // The worst moment: the part is still jumping onto the stack when the car takes it.
    SceneObject& part = Part(L::f_level1, "Flying");
    part.SetPosition(stack.Owner().Position() + vec3(4.0f, 0.0f, 0.0f));
    ASSERT_TRUE(stack.AddItem(part, 0.5f));
    // Watches the part without keeping it alive. The car destroys the part during the Enter below,
    // and from then on `part` must not be touched.
    const Ref<SceneObject> flying(&part);
    Enter(stack.Owner(), car.Owner()); // two frames: 1/15 of the 0.5 s jump
    EXPECT_TRUE(stack.stackedMaterials.empty());
    EXPECT_FALSE(flying) << "the carried part is destroyed by the car";
    EXPECT_EQ(CountText(car), "1 / 3");
    ASSERT_EQ(car.engineLocation->ChildCount(), 1);
    SceneObject* piece = car.engineLocation->GetChild(0);
    const Ref<SceneObject> pieceRef(piece);
    // progressionTime is 0.2 s, so this is 12 - 1 = 11 frames on top of those Enter ran after the
    // take. That is enough for the flight to end, yet short of the further 3 frames (0.05 s) after
    // which the piece is destroyed.
    Frames(static_cast<int>(car.progressionTime * 60) - 1);
    ASSERT_TRUE(pieceRef);
    EXPECT_NEAR(glm::length(pieceRef->LocalPosition()), 0.0f, 1e-4f) << "at the bay's origin when it lands";
    Frames(6);
    EXPECT_FALSE(pieceRef) << "gone 0.05 s after its landing";
}

TEST_F(CarBuild, APartTakenInTheMiddleOfItsJumpOntoTheStackStopsWhereTheCarTookIt) {
    // The second number gives this model two panels instead of the default four.
    CarController& car = CarAtEngine(Model{3, 2, 2, 4});
    PlayerStackController& stack = ReadyPlayer();
    BuildStage(stack, car, L::f_level1, 3, L::f_level2);
    SceneObject& part = Part(L::f_level2, "Panel");
    part.SetPosition(stack.Owner().Position() + vec3(3.0f, 0.0f, 0.0f));
    ASSERT_TRUE(stack.AddItem(part, 0.5f));
    Frames(5); // a third of the way through its jump home
    const vec3 midFlight = part.Position();
    ASSERT_GT(glm::length(midFlight - stack.Slot(0)->Position()), 0.5f) << "still on its way";
    // The car's routine runs at once up to its first wait, so the hand-over happens inside this call.
    car.isInTrigger = true;
    // Called directly instead of through Enter, which would step two frames: the part would be
    // destroyed before its position could be compared. As no trigger fires here, isInTrigger has
    // to be set by hand first.
    car.CheckProgress(&stack);
    EXPECT_TRUE(stack.stackedMaterials.empty());
    EXPECT_EQ(part.Parent(), nullptr) << "no longer under the stack's slot";
    // Kill returns how many tweens it ended, so 0 means that none was left running on the part.
    EXPECT_EQ(world.Tweens().Kill(Ref<engine::Object>(&part)), 0)
        << "the stack's jump and turn ended at the take";
    EXPECT_NEAR(glm::length(part.Position() - midFlight), 0.0f, 1e-5f) << "it stays where the car took it";
    // Destruction waits for the end of the frame, so `part` may still be read up to here. After
    // the next frame only this reference can be asked.
    const Ref<SceneObject> taken(&part);
    Frames(1);
    EXPECT_FALSE(taken) << "and is gone at the end of the frame: the car's own panel flies instead";
    EXPECT_TRUE(car.bodyWorkObjects[0]->GetComponent<engine::MeshRenderer>()->IsEnabled());
}

TEST_F(CarBuild, AMixedStackIsSkippedWithoutDelay) {
    CarController& car = CarAtEngine();
    PlayerStackController& stack = ReadyPlayer();
    Carry(stack, {L::f_level1, L::f_level1, L::f_level4, L::f_level4});
    // The raw block has the very level the engine stage wants, so it is its tag, not its level,
    // that makes the car pass over it.
    SceneObject& raw = Part(L::f_level1, "RawEngineBlock", TagManager::CONVERTABLE);
    ASSERT_TRUE(stack.AddItem(raw, 0.01f));
    Frames(2);
    Enter(stack.Owner(), car.Owner());
    EXPECT_EQ(CountText(car), "1 / 3") << "the raw block and both tires above it were passed over at once";
    // The search runs from the top down: the raw block, Part3 and Part2 are passed over and Part1
    // is taken. What lay above the gap keeps its order.
    EXPECT_EQ(StackNames(stack), (std::vector<std::string>{"Part0", "Part2", "Part3", "RawEngineBlock"}));
    Frames(15);
    EXPECT_EQ(CountText(car), "2 / 3");
    EXPECT_EQ(StackNames(stack), (std::vector<std::string>{"Part2", "Part3", "RawEngineBlock"}));
    // Half a second covers two more steps of 0.24 s, so a car willing to take a tire or the raw
    // block would have done so by now.
    Frames(30);
    EXPECT_EQ(car._currentCarProgress, CarProgress::progress_1) << "only two engine parts were carried";
    EXPECT_EQ(CountText(car), "2 / 3");
}

TEST_F(CarBuild, LeavingAfterTwoOfFourPanelsAndComingBackPlacesTheThird) {
    CarController& car = CarAtEngine();
    PlayerStackController& stack = ReadyPlayer();
    BuildStage(stack, car, L::f_level1, 3, L::f_level2);
    EXPECT_EQ(CountText(car), "0 / 4");
    Carry(stack, {L::f_level2, L::f_level2, L::f_level2, L::f_level2});
    Enter(stack.Owner(), car.Owner());
    // 0.12 s a panel: the second is on its way 0.12 s after the first.
    ASSERT_EQ(FramesUntil([&] { return car._singleBodyworkCount == 1; }), 8);
    EXPECT_EQ(CountText(car), "2 / 4");
    Leave(stack.Owner());
    Frames(30);
    EXPECT_EQ(CountText(car), "2 / 4") << "the routine ended at its next step";
    // This is the zero-based index of the latest panel taken, so 1 goes with the text 2 / 4. The
    // 30 frames above cover four steps of 7.2 frames; a routine still running would have taken the
    // two remaining panels.
    EXPECT_EQ(car._singleBodyworkCount, 1);
    EXPECT_EQ(stack.stackedMaterials.size(), 2u);
    const auto& panels = car.bodyWorkObjects;
    const auto& previews = car.bodyWorkObjectsTransparent;
    EXPECT_TRUE(panels[0]->GetComponent<engine::MeshRenderer>()->IsEnabled());
    EXPECT_TRUE(panels[1]->GetComponent<engine::MeshRenderer>()->IsEnabled());
    EXPECT_FALSE(panels[2]->GetComponent<engine::MeshRenderer>()->IsEnabled());
    // A preview is switched off once its panel is taken, so previews[2] still marks the next gap.
    EXPECT_FALSE(previews[1]->ActiveSelf());
    EXPECT_TRUE(previews[2]->ActiveSelf());
    EXPECT_NEAR(glm::length(panels[1]->LocalPosition() - vec3(0.1f, 0.8f, 0.0f)), 0.0f, 1e-4f)
        << "a panel lands where the model puts it";
    // The stage resumes from the index it kept: 1 becomes 2, and the two parts left on the stack
    // are enough to finish it.
    Enter(stack.Owner(), car.Owner());
    EXPECT_EQ(CountText(car), "3 / 4") << "the next part becomes the third panel";
    EXPECT_EQ(car._singleBodyworkCount, 2);
    EXPECT_FALSE(previews[2]->ActiveSelf());
    ASSERT_GE(FramesUntil([&] { return car._currentCarProgress == CarProgress::progress_3; }), 0);
    EXPECT_EQ(raised.n["railMetal"], 1);
}

TEST_F(CarBuild, ComingBackDuringThePopClosesTheStageAtOnceWithoutASecondPop) {
    CarController& car = CarAtEngine(Model{3, 2, 2, 4});
    PlayerStackController& stack = ReadyPlayer();
    BuildStage(stack, car, L::f_level1, 3, L::f_level2);
    // One panel more than the stage needs, so a matching part is still on the stack when the
    // player returns during the pop.
    Carry(stack, {L::f_level2, L::f_level2, L::f_level2});
    Enter(stack.Owner(), car.Owner());
    ASSERT_GE(FramesUntil([&] { return car._singleBodyworkCount == 1; }), 0);
    Frames(8); // past the last flight: the 0.35 s pop runs
    EXPECT_EQ(car._currentCarProgress, CarProgress::progress_2);
    Leave(stack.Owner());
    EXPECT_EQ(car._currentCarProgress, CarProgress::progress_2) << "still popping";
    Enter(stack.Owner(), car.Owner());
    EXPECT_EQ(car._currentCarProgress, CarProgress::progress_3) << "closed at once";
    EXPECT_EQ(stack.stackedMaterials.size(), 1u) << "the extra part stays on the stack";
    // Longer than the whole pop of 21 frames, so an interrupted pop that still raised its own
    // event at its end would show up as a second railMetal.
    Frames(40);
    EXPECT_EQ(raised.n["railMetal"], 1) << "one event for the stage";
}

TEST_F(CarBuild, AStageWithoutPiecesClosesOnTheFirstMatchingPartWithoutTakingIt) {
    CarController& car = CarAtEngine(Model{3, 0, 2, 4});
    PlayerStackController& stack = ReadyPlayer();
    BuildStage(stack, car, L::f_level1, 3, L::f_level2);
    // Arrival alone leaves the empty stage open: nothing is missing at 0 / 0, yet the car waits
    // until the player brings a matching part.
    EXPECT_EQ(CountText(car), "0 / 0");
    Carry(stack, {L::f_level2});
    Enter(stack.Owner(), car.Owner());
    EXPECT_EQ(car._currentCarProgress, CarProgress::progress_3);
    EXPECT_EQ(stack.stackedMaterials.size(), 1u);
    EXPECT_FALSE(car.BoxTrigger()->IsEnabled());
    EXPECT_EQ(raised.n["railMetal"], 0) << "no pop, no event";
}

TEST_F(CarBuild, AWholeCarGoesThroughEveryStageToThePaintPlace) {
    CarController& car = CarAtEngine();
    const engine::vec3 size = car.Owner().LocalScale();
    PlayerStackController& stack = ReadyPlayer();
    // Every stage ends in a pop that starts while the last part's landing punch still runs; the
    // car comes out of each at its own size.
    const struct {
        L level;
        int count;
        L next;
    } stages[] = {{L::f_level1, 3, L::f_level2},
                  {L::f_level2, 4, L::f_level3},
                  {L::f_level3, 2, L::f_level4},
                  {L::f_level4, 4, L::f_level5}};
    for (const auto& s : stages) {
        BuildStage(stack, car, s.level, s.count, s.next);
        // BuildStage returns as soon as the car reaches its next place. Another half second lets
        // scale tweens that are still running end before the size is compared.
        Frames(30);
        const engine::vec3 after = car.Owner().LocalScale();
        EXPECT_NEAR(after.x, size.x, 1e-5f) << "after the stage of level " << int(s.level);
        EXPECT_NEAR(after.y, size.y, 1e-5f) << "after the stage of level " << int(s.level);
        EXPECT_NEAR(after.z, size.z, 1e-5f) << "after the stage of level " << int(s.level);
    }
    EXPECT_EQ(car._currentCarProgress, CarProgress::progress_5);
    EXPECT_TRUE(car.isPaintable);
    EXPECT_EQ(car.Owner().Position(), PlaceAt(*rail.rail, 5));
    EXPECT_TRUE(car.BoxTrigger()->IsEnabled());
    for (const auto& t : car.tireObjects)
        EXPECT_TRUE(t->GetComponent<engine::MeshRenderer>()->IsEnabled());
    for (const auto& w : car.glassObjects)
        EXPECT_TRUE(w->GetComponent<engine::MeshRenderer>()->IsEnabled());
    EXPECT_EQ(raised.n["railEngine"], 1);
    EXPECT_EQ(raised.n["railMetal"], 1);
    EXPECT_EQ(raised.n["railGlass"], 1);
    EXPECT_EQ(raised.n["railTyre"], 1);
    // 3 + 4 + 2 + 4 parts over the four stages.
    EXPECT_EQ(raised.n["justPutOneMaterial"], 13);
    EXPECT_FALSE(rail.rail->railPlaces[5].isEmpty);
    EXPECT_TRUE(rail.rail->railPlaces[4].isEmpty);
    Frames(120);
    EXPECT_EQ(Score(), 13) << "one per part";
}

TEST_F(CarBuild, TheShippedSportsModelPaysTwoForEachPartOfItsSixPartEngine) {
    std::vector<engine::LoadError> errors;
    SceneObject* sports = world.Assets().LoadTemplate("templates/car_3.json", errors);
    ASSERT_TRUE(sports) << engine::JoinErrors(errors);
    rail = MakeRail(Model{});
    // Swapped before this test steps a frame, so the first car the rail makes is already the
    // shipped model and not the one built from Model{}.
    rail.rail->carObject = sports;
    ASSERT_GE(FramesUntil([&] { return !Cars().empty() && Cars()[0]->levelMachine == L::f_level1; }), 0);
    CarController& car = *Cars()[0];
    EXPECT_EQ(car._maxEngineCount, 6);
    EXPECT_EQ(CountText(car), "0 / 6");
    PlayerStackController& stack = ReadyPlayer();
    BuildStage(stack, car, L::f_level1, 6, L::f_level2);
    for (SceneObject* l : hub->moneyCreationField->Children())
        EXPECT_EQ(l->GetComponent<engine::Text>()->GetText(), "+2");
    EXPECT_EQ(CountText(car), "0 / 5") << "five panels";
    Frames(120);
    // Six parts at 2 each; the 120 frames outlast the 90 a label needs.
    EXPECT_EQ(Score(), 12);
}
