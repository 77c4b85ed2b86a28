/*
 * Loads the shipped car templates and the factory scene into a real world and checks the wiring
 * that the assembly code depends on. The fixture prepares a fresh world for each car model, and
 * the parameterised tests load one template into it and walk its components. The demo car and
 * scene tests are plain tests and repeat that setup themselves. Clearing events and registering
 * types come before any load. Assertions stop a test where a later line would follow a null
 * pointer or index a list, while expectations let it go on and report more faults.
 */
#include "engine/data/SceneFiles.h"
#include "tests/game/assembly/AssemblyFixture.h"

#include <set>
#include <string>
#include <vector>

using namespace assembly_test;

namespace {

// The shipped data of the assembly line: each car model shows every stage through pieces of its
// own, and the factory's rail is wired to its places, paint machine, spray and chain.
class AssemblyData : public ::testing::TestWithParam<std::string> {
protected:
    // Events are cleared through a static call, so listeners left by an earlier test in the same
    // process do not reach this one. The data root is set last, ahead of the first load in a test
    // body.
    AssemblyData() {
        Events::Clear();
        engine::RegisterEngineTypes();
        RegisterGameTypes();
        world.log.enabled = false;
        world.Assets().SetDataRoot(std::string(FACTORY_SOURCE_DIR) + "/data");
    }
    engine::World world;
};

// True only for a piece that exists, has a mesh renderer and has it switched off. A null reference
// or a piece without a renderer gives false, so a missing piece fails the check instead of passing
// as hidden.
bool RendererOff(const Ref<SceneObject>& piece) {
    const auto* r = piece ? piece->GetComponent<engine::MeshRenderer>() : nullptr;
    return r && !r->IsEnabled();
}

} // namespace

// Goes through the build stages in turn: engine, body panels, glass, tires, then the count label,
// the colliders and the paint. Pieces are gathered on the way so that sharing between stages shows
// up in the total.
TEST_P(AssemblyData, EveryStageOfTheModelHasPiecesOfItsOwn) {
    std::vector<engine::LoadError> errors;
    SceneObject* car = world.Assets().LoadTemplate(GetParam(), errors);
    ASSERT_TRUE(car) << engine::JoinErrors(errors);
    auto* build = car->GetComponent<CarController>();
    auto* mover = car->GetComponent<CarRailController>();
    auto* paint = car->GetComponent<CarPaintController>();
    ASSERT_TRUE(build && mover && paint && car->GetComponent<CarGoParking>() &&
                car->GetComponent<engine::MovingBody>());
    EXPECT_GE(build->_maxEngineCount, 3);
    EXPECT_GT(build->progressionTime, 0.0f);
    ASSERT_TRUE(build->engineLocation && build->engineLocation->GetComponent<engine::Animator>());
    ASSERT_TRUE(build->_material);
    EXPECT_TRUE(build->_material->GetComponent<engine::Outline>());
    EXPECT_TRUE(build->_material->GetComponentInParent<engine::Animator>());
    EXPECT_TRUE(
        build->_material->GetComponent<engine::MeshRenderer>()->SharedMaterial(0)->HasFloat("_FillLine"));

    // A set of addresses, so an object listed twice, in one list or in two, is counted once.
    std::set<const SceneObject*> pieces;
    ASSERT_FALSE(build->bodyWorkObjects.empty());
    // Panel and preview are paired by index, so the lists must be equally long before the loop
    // reads both with the same i.
    ASSERT_EQ(build->bodyWorkObjects.size(), build->bodyWorkObjectsTransparent.size());
    for (std::size_t i = 0; i < build->bodyWorkObjects.size(); ++i) {
        EXPECT_TRUE(RendererOff(build->bodyWorkObjects[i])) << "a panel shows only once placed";
        const Ref<SceneObject>& preview = build->bodyWorkObjectsTransparent[i];
        ASSERT_TRUE(preview);
        EXPECT_TRUE(preview->ActiveSelf());
        EXPECT_LT(preview->GetComponent<engine::MeshRenderer>()->SharedMaterial(0)->color.w, 1.0f)
            << "see-through";
        // The preview marks the spot its panel will take, so the two local positions must be
        // exactly equal, with no tolerance.
        EXPECT_EQ(preview->LocalPosition(), build->bodyWorkObjects[i]->LocalPosition());
        pieces.insert(build->bodyWorkObjects[i].Get());
        pieces.insert(preview.Get());
    }
    ASSERT_FALSE(build->glassObjects.empty());
    for (const auto& w : build->glassObjects) {
        EXPECT_TRUE(RendererOff(w));
        pieces.insert(w.Get());
    }
    // The count has to be exact because the sum below adds a fixed 4 for the tires.
    ASSERT_EQ(build->tireObjects.size(), 4u);
    for (const auto& t : build->tireObjects) {
        EXPECT_TRUE(RendererOff(t));
        ASSERT_TRUE(t->GetComponent<RotateAround>());
        EXPECT_FALSE(t->GetComponent<RotateAround>()->IsEnabled()) << "spins only while the car drives";
        pieces.insert(t.Get());
    }
    // With 4 panels, 2 windows and 4 tires the sum is 2 * 4 + 2 + 4 = 14. If one window were also
    // listed as a panel, the set would hold 13 and the check would fail.
    EXPECT_EQ(pieces.size(), 2 * build->bodyWorkObjects.size() + build->glassObjects.size() + 4)
        << "every piece is an object of its own";
    ASSERT_TRUE(build->remainingText);
    EXPECT_EQ(build->remainingText->Owner().Parent()->name, "CountPanel");
    EXPECT_TRUE(build->particlePrefab);
    ASSERT_GE(car->ChildCount(), 2);
    // These two are found by their index, so adding another child ahead of them in a template
    // changes which objects are tested here.
    EXPECT_FALSE(car->GetChild(0)->ActiveSelf()) << "the first two children appear at the engine place";
    EXPECT_FALSE(car->GetChild(1)->ActiveSelf());

    ASSERT_TRUE(mover->SwayChainCollider);
    EXPECT_FALSE(mover->SwayChainCollider->isTrigger);
    EXPECT_FALSE(mover->SwayChainCollider->IsEnabled()) << "enabled as the car leaves the engine place";
    std::vector<engine::BoxCollider*> boxes;
    car->GetComponents(boxes);
    // The single box must be a trigger while the sway collider above must not be one, so the two
    // can't be the same component.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0]->isTrigger);

    EXPECT_TRUE(paint->carLastPiece);
    for (const auto& m :
         {paint->_firstColor, paint->_secondColor, paint->_thirdColor, paint->_firstColorParticle,
          paint->_secondColorParticle, paint->_thirdColorParticle})
        EXPECT_TRUE(m);
    // Only the first two body colours are compared with each other; the third is checked just for
    // being set.
    EXPECT_NE(paint->_firstColor, paint->_secondColor);
    ASSERT_EQ(paint->ui_Images.size(), 3u);
    ASSERT_TRUE(paint->BubbleJigglyParticleEffect);
    EXPECT_GE(paint->BubbleJigglyParticleEffect->Owner().ChildCount(), 2);
}

// Every visible thing of a car is one of the car models' pieces, never a bare primitive.
void ExpectModelsOnly(const SceneObject& o, const std::string& where) {
    // Walks the whole tree below the object. An object without a mesh renderer passes, but its
    // children are still visited, and the growing path, such as "Car/Body/", tells which nested
    // piece is at fault.
    if (const auto* r = o.GetComponent<engine::MeshRenderer>()) {
        EXPECT_EQ(r->mesh, engine::MeshKind::Named) << where << o.name;
        EXPECT_TRUE(r->model) << where << o.name << " has no model";
    }
    for (int i = 0; i < o.ChildCount(); ++i)
        ExpectModelsOnly(*o.GetChild(i), where + o.name + "/");
}

// Checks how the pieces are posed. Each wheel's centre must be half its own height above the car's
// origin, so a wheel scaled to 0.6 has to sit at y = 0.3.
TEST_P(AssemblyData, PiecesAreModelsAndLandTheWayTheyStand) {
    std::vector<engine::LoadError> errors;
    SceneObject* car = world.Assets().LoadTemplate(GetParam(), errors);
    ASSERT_TRUE(car) << engine::JoinErrors(errors);
    ExpectModelsOnly(*car, "");
    auto* build = car->GetComponent<CarController>();
    ASSERT_TRUE(build);
    // A fitted piece flies home turning to no rotation of its own: one that needed a turn to
    // look right (a wheel on its side) would land wrong.
    for (const auto* list : {&build->bodyWorkObjects, &build->glassObjects, &build->tireObjects})
        for (const Ref<SceneObject>& piece : *list) {
            // Stops at an empty reference, because the next line reads the piece's rotation and
            // name.
            ASSERT_TRUE(piece);
            EXPECT_LT(glm::length(piece->LocalEulerAngles()), 1e-3f) << piece->name;
        }
    // The wheels stand on the floor under the car.
    for (const Ref<SceneObject>& wheel : build->tireObjects)
        EXPECT_NEAR(wheel->LocalPosition().y, wheel->LocalScale().y * 0.5f, 1e-3f) << wheel->name;
}

// The demo cars are checked only for how they are drawn, since they are not asked for any build
// component here. All three are loaded into the same world.
TEST(AssemblyDemoCars, AreDrawnWithTheCarModelsPieces) {
    Events::Clear();
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    engine::World world;
    world.log.enabled = false;
    world.Assets().SetDataRoot(std::string(FACTORY_SOURCE_DIR) + "/data");
    for (const char* file : {"templates/demo_car_1.json", "templates/demo_car_2.json", "templates/demo_car_3.json"}) {
        std::vector<engine::LoadError> errors;
        SceneObject* car = world.Assets().LoadTemplate(file, errors);
        ASSERT_TRUE(car) << file << ": " << engine::JoinErrors(errors);
        ExpectModelsOnly(*car, std::string(file) + ": ");
    }
}

INSTANTIATE_TEST_SUITE_P(Models, AssemblyData,
                         ::testing::Values("templates/car_1.json", "templates/car_2.json",
                                           "templates/car_3.json"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // The index starts at 0, so the first template runs as Model1. The
                             // suffix follows the order of the list above, not the number in the
                             // file name.
                             return "Model" + std::to_string(info.index + 1);
                         });

// Builds the whole scene, then follows the references out of the first rail and the hub. Objects
// are looked up by name, so renaming one in the scene data breaks this test.
TEST(AssemblyScene, RailOneStandsBesideTheMachinesWiredToItsPlacesPaintMachineAndChain) {
    Events::Clear();
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    engine::World world;
    world.log.enabled = false;
    world.Assets().SetDataRoot(std::string(FACTORY_SOURCE_DIR) + "/data");
    std::vector<engine::LoadError> errors;
    ASSERT_TRUE(engine::BuildScene(world, "scenes/factory.json", errors)) << engine::JoinErrors(errors);
    SceneObject* o = world.FindObject("Rail1");
    ASSERT_TRUE(o);
    auto* rail = o->GetComponent<RailController>();
    ASSERT_TRUE(rail);
    ASSERT_EQ(rail->railPlaces.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        ASSERT_TRUE(rail->railPlaces[i].carPositions);
        EXPECT_TRUE(rail->railPlaces[i].isEmpty);
        if (i == 0) continue;
        // The step is taken between world positions, so a turned or scaled parent would show here
        // as well. Six places give five steps, and the first place has no predecessor to measure
        // from.
        const float step = rail->railPlaces[i].carPositions->Position().x -
                           rail->railPlaces[i - 1].carPositions->Position().x;
        EXPECT_NEAR(step, 3.0f, 1e-4f) << "along +x, one car length and a gap apart";
    }
    ASSERT_TRUE(rail->carObject && rail->carObject->GetComponent<CarController>());
    ASSERT_TRUE(rail->paintMachine && rail->paintMachine->GetComponent<engine::Animator>());
    auto* skin = rail->paintMachine->GetComponentInChildren<engine::SkinnedMesh>(true);
    ASSERT_TRUE(skin);
    EXPECT_GE(skin->MaterialCount(), 2);
    ASSERT_FALSE(rail->particles.empty());
    EXPECT_TRUE(rail->particles[0]);
    EXPECT_TRUE(o->GetComponentInChildren<engine::SwayChain>(true));
    UISecondManager* hub = world.FindObject("SceneHub")->GetComponent<UISecondManager>();
    ASSERT_TRUE(hub->paintOptionsUI && hub->moneyCreationField && hub->moneyReachingPoint);
    // The colour buttons are the panel's first three children, reached by index, so their order in
    // the scene matters.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(hub->paintOptionsUI->GetChild(i)->GetComponent<engine::Button>());
    for (const char* machine : {"Machine", "BodyPress", "GlassCutter", "TireMould"})
        EXPECT_TRUE(world.FindObject(machine)) << machine;
    // Rails 2 and 3 wait, switched off, for their unlocks, each with the next car model.
    for (const char* name : {"Rail2", "Rail3"}) {
        // The rail has to be found even though it is switched off, so this lookup must not skip
        // inactive objects.
        SceneObject* other = world.FindObject(name);
        ASSERT_TRUE(other) << name;
        EXPECT_FALSE(other->ActiveSelf()) << name;
        auto* r = other->GetComponent<RailController>();
        ASSERT_TRUE(r && r->carObject) << name;
        // Each waiting rail is compared with the first one only. Two waiting rails sharing a car
        // model would not be noticed here.
        EXPECT_NE(r->carObject.Get(), rail->carObject.Get()) << name;
        EXPECT_EQ(r->railPlaces.size(), 6u) << name;
    }
    // The rail runs east of the machine column, beside the body press and the glass cutter.
    EXPECT_GT(rail->railPlaces[0].carPositions->Position().x,
              world.FindObject("BodyPress/OutputZone")->Position().x);
}
