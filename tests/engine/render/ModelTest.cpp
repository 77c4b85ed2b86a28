/*
 * Checks models described in JSON as lists of simple shapes, from the built mesh up to the scene
 * that names them. Parts go through BuildModelMesh directly, and the resulting triangles are
 * measured for volume, extent and facing. Then files written to a temporary folder are loaded
 * through the asset cache, on their own or by way of a scene, to see that renderers share one
 * model and that mistakes are reported with file and place. The last test loads the models in the
 * project's data folder and measures them with the same volume function.
 */
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/SceneFiles.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/SkinnedMesh.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <ostream>
#include <string>

using namespace engine;

namespace {

constexpr float kPi = 3.14159265f;

// The volume a closed, outward-wound surface holds (by the divergence theorem); negative when it
// is wound inward, off when it has holes.
float SignedVolume(const ModelMesh& m) {
    // Adds up the signed tetrahedra between the origin and each triangle. Those facing away from
    // the origin count positive and those facing it negative, so for a closed surface the parts
    // outside cancel and the position of the mesh does not matter.
    float v = 0.0f;
    // The test t + 2 < size skips an incomplete last triangle and works for an empty list, giving
    // 0. Written as t < size - 2 it would wrap around on an empty list, since size_t is unsigned.
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const vec3& a = m.vertices[m.indices[t]].position;
        const vec3& b = m.vertices[m.indices[t + 1]].position;
        const vec3& c = m.vertices[m.indices[t + 2]].position;
        v += glm::dot(a, glm::cross(b, c)) / 6.0f;
    }
    return v;
}

// One shape to build and what to expect of it. A bevel above 0 cuts or rounds the edges, so the
// built volume stays below the ideal one and the tolerance has to allow for it.
struct ShapeCase {
    const char* name;
    PartShape shape;
    vec3 size;
    float bevel;
    bool smooth;
    float volume;    // of the ideal shape
    float tolerance; // relative: faceting (a 12-sided polygon holds 4.5 % less than its circle) and
                     // rounded edges take some away
};

// gtest finds this by argument-dependent lookup when it prints a parameter, so it has to stay in
// the namespace of ShapeCase. Without it, gtest would print the raw bytes of the struct.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class ModelShapeTest : public ::testing::TestWithParam<ShapeCase> {};

// Measures the same mesh in three ways because each misses something: the volume tolerates a small
// hole or a single flipped triangle, the bounds say nothing of the winding, and the facing check
// does not notice missing triangles.
TEST_P(ModelShapeTest, IsClosedWoundOutwardAndFillsItsSize) {
    const ShapeCase& c = GetParam();
    ModelPart part;
    part.shape = c.shape;
    part.size = c.size;
    part.bevel = c.bevel;
    part.smooth = c.smooth;
    ModelMesh mesh;
    std::string error;
    // Has to be an ASSERT: the measurements below mean nothing for a mesh that was not built.
    ASSERT_TRUE(BuildModelMesh({part}, mesh, error)) << error;
    ASSERT_FALSE(mesh.Empty());
    EXPECT_NEAR(SignedVolume(mesh), c.volume, c.volume * c.tolerance);
    // Round shapes are polygons around (10 or 12 sides): they may fall a few percent short across.
    EXPECT_NEAR(mesh.boundsMax.x - mesh.boundsMin.x, c.size.x, 0.06f * c.size.x + 1e-4f);
    // For a regular polygon with 10 sides and corners on one axis, the extent on the other axis is
    // sin 72° = 0.951 of the diameter. That is 4.9 % short and within the 6 % allowed; the extra
    // 1e-4 covers rounding.
    EXPECT_NEAR(mesh.boundsMax.y - mesh.boundsMin.y, c.size.y, 0.06f * c.size.y + 1e-4f);
    EXPECT_NEAR(mesh.boundsMax.z - mesh.boundsMin.z, c.size.z, 0.06f * c.size.z + 1e-4f);
    // Every triangle faces the way its vertices' normals point.
    int against = 0;
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        const ModelVertex& a = mesh.vertices[mesh.indices[t]];
        const ModelVertex& b = mesh.vertices[mesh.indices[t + 1]];
        const ModelVertex& v = mesh.vertices[mesh.indices[t + 2]];
        // With outward winding this cross product points out of the solid. Its length is twice the
        // area of the triangle, so it doubles as the test for slivers below.
        const vec3 face = glm::cross(b.position - a.position, v.position - a.position);
        // A triangle without area, as can occur where corners meet in one point, has no direction
        // to compare; its dot product of 0 would count as a failure.
        if (glm::length(face) < 1e-9f) continue;
        // Only the sign is needed, so the three normals are summed and not averaged. The sum also
        // suits smooth parts, where the corners' normals differ from each other.
        if (glm::dot(face, a.normal + b.normal + v.normal) <= 0.0f) ++against;
    }
    EXPECT_EQ(against, 0);
}

// Volumes are written as formulas of the size. The capsule is 2 high with radius 0.25, which
// leaves a cylinder of 1.5 plus one whole sphere: 0.295 + 0.065 = 0.36. The wedge is half of its 1
// x 1 x 2 box, and the flat ellipsoid has the volume of the unit sphere because 2 * 0.5 * 1 = 1.
// The names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ModelShapeTest,
    ::testing::Values(
        ShapeCase{"Box", PartShape::Box, vec3(2, 1, 0.5f), 0.0f, false, 1.0f, 1e-4f},
        ShapeCase{"ChamferedBox", PartShape::Box, vec3(1, 1, 1), 0.1f, false, 1.0f, 0.05f},
        ShapeCase{"RoundedBox", PartShape::Box, vec3(1, 1, 1), 0.2f, true, 1.0f, 0.12f},
        ShapeCase{"Cylinder", PartShape::Cylinder, vec3(1, 2, 1), 0.0f, false, kPi * 0.25f * 2.0f, 0.06f},
        ShapeCase{"BevelledCylinder", PartShape::Cylinder, vec3(1, 1, 1), 0.1f, true, kPi * 0.25f, 0.1f},
        ShapeCase{"Cone", PartShape::Cone, vec3(1, 1, 1), 0.0f, false, kPi * 0.25f / 3.0f, 0.06f},
        ShapeCase{"Sphere", PartShape::Sphere, vec3(1, 1, 1), 0.0f, true, kPi / 6.0f, 0.15f},
        ShapeCase{"FlatEllipsoid", PartShape::Sphere, vec3(2, 0.5f, 1), 0.0f, false, kPi / 6.0f, 0.15f},
        ShapeCase{"Capsule", PartShape::Capsule, vec3(0.5f, 2, 0.5f), 0.0f, true,
                  kPi * 0.0625f * 1.5f + 4.0f / 3.0f * kPi * 0.015625f, 0.1f},
        ShapeCase{"Wedge", PartShape::Wedge, vec3(1, 1, 2), 0.0f, false, 1.0f, 1e-4f},
        // Tube radius 0.1 around a 0.4 m circle: 2 pi^2 R r^2.
        ShapeCase{"Torus", PartShape::Torus, vec3(1, 0.2f, 1), 0.0f, true, 2.0f * kPi * kPi * 0.4f * 0.01f,
                  0.2f}),
    [](const auto& info) { return std::string(info.param.name); });

// Uses a box with unequal sides so that the turn shows in the bounds: 2 m along X become 2 m along
// Z. The position is the part's centre, so a height of 1 around y = 1 spans 0.5 to 1.5.
TEST(ModelMesh, PartsArePlacedTurnedAndCarryTheirSlotAndJoint) {
    ModelPart leg;
    leg.shape = PartShape::Box;
    leg.size = vec3(2, 1, 1);
    leg.position = vec3(0, 1, 0);
    leg.rotation = vec3(0, 90, 0);
    leg.slot = 2;
    leg.joint = PartJoint::LegLeft;
    ModelMesh mesh;
    std::string error;
    ASSERT_TRUE(BuildModelMesh({leg}, mesh, error)) << error;
    // Turned a quarter about Y, its 2 m length now runs along Z.
    EXPECT_NEAR(mesh.boundsMax.z - mesh.boundsMin.z, 2.0f, 1e-4f);
    EXPECT_NEAR(mesh.boundsMax.x - mesh.boundsMin.x, 1.0f, 1e-4f);
    EXPECT_NEAR(mesh.boundsMin.y, 0.5f, 1e-4f);
    // Each vertex carries its part's data in extra: the slot in x, the joint number as a float in
    // y, and the height of the pivot in z, here centre 1 plus half the height 0.5. Small whole
    // numbers are exact in a float, so slot and joint can be compared with EXPECT_EQ.
    for (const ModelVertex& v : mesh.vertices) {
        EXPECT_EQ(v.extra.x, 2.0f);
        EXPECT_EQ(v.extra.y, static_cast<float>(PartJoint::LegLeft));
        // Without a pivot of its own, a limb turns about its top.
        EXPECT_NEAR(v.extra.z, 1.5f, 1e-4f);
        EXPECT_NEAR(v.extra.w, 0.0f, 1e-4f);
    }
    // Flat parts have one normal per face: every triangle's three vertices agree.
    for (std::size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        EXPECT_EQ(mesh.vertices[mesh.indices[t]].normal, mesh.vertices[mesh.indices[t + 2]].normal);
}

// The parts share one mesh, so the limit applies to their sum and not to a single part. Forty
// parts go past 65535 as soon as each adds 1639 or more. The build must then fail with a message
// naming the limit, as larger numbers would not fit a 16-bit index.
TEST(ModelMesh, AModelPastTheIndexRangeIsRefused) {
    ModelPart ball;
    ball.shape = PartShape::Sphere;
    ball.segments = 64;
    std::vector<ModelPart> parts(40, ball);
    ModelMesh mesh;
    std::string error;
    EXPECT_FALSE(BuildModelMesh(parts, mesh, error));
    EXPECT_NE(error.find("65535"), std::string::npos);
}

// dir is declared before world, so it is destroyed after it and the folder outlives the asset
// cache that points to it.
struct ModelFiles : ::testing::Test {
    testing_support::TempDir dir;
    World world;
    std::vector<LoadError> errors;

    ModelFiles() {
        RegisterEngineTypes();
        // Turns the log off; the tests read the collected errors instead.
        world.log.enabled = false;
        world.Assets().SetDataRoot(dir.Path());
        // The crate gives the tests something to check in each section: the first part leaves its
        // slot out, the second names slot 1, one colour is a hex string and the other an array
        // without alpha. The body is 1 high with its centre at 0.5, so it stands on y = 0.
        dir.Write("models/crate.json", R"({"type": "Model",
            "slots": [{"name": "wood", "color": "#c89a5b"}, {"name": "band", "color": [0.2, 0.2, 0.2]}],
            "parts": [{"shape": "box", "size": [1, 1, 1], "position": [0, 0.5, 0], "bevel": 0.05},
                      {"shape": "box", "size": [1.02, 0.1, 1.02], "position": [0, 0.8, 0], "slot": 1}],
            "pose": {"walk": ["Walk"]}, "scroll": "x"})");
        dir.Write("materials/red.json", R"({"type": "Material", "color": "#ff0000"})");
    }
};

TEST_F(ModelFiles, RenderersNameAModelByItsFileWhereTheyWouldNameAPrimitive) {
    // Four ways to name a mesh: a model file and a primitive on a MeshRenderer, then a model file
    // and a .glb name on a SkinnedMesh. No rig.glb exists in the folder, and that must not count
    // as an error.
    dir.Write("scenes/s.json", R"({"objects": [
      {"name": "Crate", "components": [{"type": "MeshRenderer", "mesh": "models/crate.json",
                                        "materials": ["materials/red.json"]}]},
      {"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "Cube"}]},
      {"name": "Belt", "components": [{"type": "SkinnedMesh", "meshName": "models/crate.json"}]},
      {"name": "Rig", "components": [{"type": "SkinnedMesh", "meshName": "meshes/rig.glb"}]}]})");
    ASSERT_TRUE(BuildScene(world, "scenes/s.json", errors)) << JoinErrors(errors);
    const auto* crate = world.FindObject("Crate")->GetComponent<MeshRenderer>();
    ASSERT_NE(crate, nullptr);
    // A model file sets two things that belong together: the kind becomes Named and the model
    // pointer is filled. For a primitive such as Cube the pointer stays empty.
    EXPECT_EQ(crate->mesh, MeshKind::Named);
    ASSERT_TRUE(crate->model);
    EXPECT_EQ(crate->model->path, "models/crate.json");
    EXPECT_EQ(crate->model->parts.size(), 2u);
    EXPECT_FALSE(crate->model->mesh.Empty());
    // The file gives three numbers for this colour; the missing alpha is read as 1.
    EXPECT_EQ(crate->model->SlotColor(1), Color(0.2f, 0.2f, 0.2f, 1.0f));
    EXPECT_EQ(crate->model->pose.walk, std::vector<std::string>{"Walk"});
    // The letter x in the file is stored as axis number 0.
    EXPECT_EQ(crate->model->scrollAxis, 0);
    const auto* box = world.FindObject("Box")->GetComponent<MeshRenderer>();
    EXPECT_EQ(box->mesh, MeshKind::Cube);
    EXPECT_FALSE(box->model);
    const auto* belt = world.FindObject("Belt")->GetComponent<SkinnedMesh>();
    // A skinned mesh keeps the name as text and has the model beside it. For Rig, whose name is
    // not a model file, the pointer must be empty.
    EXPECT_EQ(belt->meshName, "models/crate.json");
    EXPECT_EQ(belt->model, crate->model); // one file, one model
    EXPECT_FALSE(world.FindObject("Rig")->GetComponent<SkinnedMesh>()->model);

    // A copy draws the same model.
    SceneObject& copy = world.Instantiate(*world.FindObject("Crate"));
    const auto* copied = copy.GetComponent<MeshRenderer>();
    EXPECT_EQ(copied->mesh, MeshKind::Named);
    // The pointer must be the same one, so instantiating copies the reference to the model and
    // does not build the mesh again.
    EXPECT_EQ(copied->model, crate->model);
}

// The three objects fail in different ways: no such file, a file of type Material, and a word that
// is neither a path nor a known primitive. One build must report them together, so loading has to
// go on after the first mistake.
TEST_F(ModelFiles, AMissingModelOrAFileOfAnotherTypeIsReportedWhereItIsNamed) {
    dir.Write("scenes/s.json", R"({"objects": [
      {"name": "A", "components": [{"type": "MeshRenderer", "mesh": "models/nothing.json"}]},
      {"name": "B", "components": [{"type": "MeshRenderer", "mesh": "materials/red.json"}]},
      {"name": "C", "components": [{"type": "MeshRenderer", "mesh": "Cubicle"}]}]})");
    EXPECT_FALSE(BuildScene(world, "scenes/s.json", errors));
    // File and place have to match exactly while the message need only contain the words. Further
    // errors in the list do not disturb it, which leaves the order of the reports open.
    auto at = [&](const std::string& place, const std::string& words) {
        for (const LoadError& e : errors)
            if (e.file == "scenes/s.json" && e.place == place && e.message.find(words) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(at("/objects/0/components/0/mesh", "missing asset models/nothing.json")) << JoinErrors(errors);
    EXPECT_TRUE(at("/objects/1/components/0/mesh", "is not a Model")) << JoinErrors(errors);
    EXPECT_TRUE(at("/objects/2/components/0/mesh", "unknown value \"Cubicle\"")) << JoinErrors(errors);
}

// One faulty model file: text is its whole content, place the path to the faulty value in the JSON
// as keys and array positions joined by slashes, and message a piece of the expected wording.
struct ModelErrorCase {
    const char* name;
    const char* text;
    const char* place;
    const char* message;
};

void PrintTo(const ModelErrorCase& c, std::ostream* os) { *os << c.name; }

class ModelErrorTest : public ::testing::TestWithParam<ModelErrorCase> {};

TEST_P(ModelErrorTest, IsReportedWithFileAndPlaceAndTheModelDoesNotLoad) {
    RegisterEngineTypes();
    const ModelErrorCase& c = GetParam();
    testing_support::TempDir dir;
    World world;
    world.log.enabled = false;
    world.Assets().SetDataRoot(dir.Path());
    // Each case has a TempDir and a World of its own, so the same file name can be used again
    // without meeting a cached model.
    dir.Write("models/bad.json", c.text);
    std::vector<LoadError> errors;
    EXPECT_FALSE(world.Assets().Load<Model>("models/bad.json", errors));
    // Exactly one error is expected, so a case may hold only one mistake and one mistake must not
    // cause follow-up reports. As an ASSERT it also guards the access to errors[0] when the list
    // is empty.
    ASSERT_EQ(errors.size(), 1u) << JoinErrors(errors);
    EXPECT_EQ(errors[0].file, "models/bad.json");
    EXPECT_EQ(errors[0].place, c.place) << errors[0].ToString();
    EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].ToString();
}

// The place goes as deep as the mistake: a negative height is reported at size/1, while a size
// that is no array is reported at size. A missing field is reported where it should have stood, so
// NoShape points to /parts/0/shape. Slots count from 0, which makes slot 1 wrong in a model with
// one slot. To add a case, keep the rest of the file valid.
INSTANTIATE_TEST_SUITE_P(
    Files, ModelErrorTest,
    ::testing::Values(
        ModelErrorCase{"UnknownShape", R"({"type": "Model", "parts": [{"shape": "blob"}]})", "/parts/0/shape",
                       "unknown shape \"blob\" (one of box, cylinder"},
        ModelErrorCase{"NoShape", R"({"type": "Model", "parts": [{"size": [1, 1, 1]}]})", "/parts/0/shape",
                       "a part needs its \"shape\""},
        ModelErrorCase{"NegativeSize", R"({"type": "Model", "parts": [{"shape": "box", "size": [1, -1, 1]}]})",
                       "/parts/0/size/1", "expected a number from 0.001"},
        ModelErrorCase{"SizeNotThreeNumbers", R"({"type": "Model", "parts": [{"shape": "box", "size": 2}]})",
                       "/parts/0/size", "expected an array of 3 numbers"},
        ModelErrorCase{"SlotPastTheSlots",
                       R"({"type": "Model", "slots": [{"name": "a"}], "parts": [{"shape": "box", "slot": 1}]})",
                       "/parts/0/slot", "slot 1 is not among the model's 1 slots"},
        ModelErrorCase{"FractionalSlot", R"({"type": "Model", "parts": [{"shape": "box", "slot": 0.5}]})",
                       "/parts/0/slot", "expected a whole slot number"},
        ModelErrorCase{"UnknownPartField", R"({"type": "Model", "parts": [{"shape": "box", "colour": 1}]})",
                       "/parts/0/colour", "unknown field of a model part"},
        ModelErrorCase{"BevelNotANumber", R"({"type": "Model", "parts": [{"shape": "box", "bevel": "round"}]})",
                       "/parts/0/bevel", "expected a number, got a string"},
        ModelErrorCase{"UnknownJoint", R"({"type": "Model", "parts": [{"shape": "box", "joint": "tail"}]})",
                       "/parts/0/joint", "unknown joint \"tail\""},
        ModelErrorCase{"NoParts", R"({"type": "Model", "slots": []})", "/parts", "a model needs its \"parts\""},
        ModelErrorCase{"EmptyParts", R"({"type": "Model", "parts": []})", "/parts", "at least one part"},
        ModelErrorCase{"TooManySlots",
                       R"({"type": "Model", "slots": [{}, {}, {}, {}, {}], "parts": [{"shape": "box"}]})", "/slots",
                       "at most 4 slots"},
        ModelErrorCase{"BadSlotColour",
                       R"({"type": "Model", "slots": [{"color": "#12"}], "parts": [{"shape": "box"}]})",
                       "/slots/0/color", "expected a colour"},
        ModelErrorCase{"UnknownPose", R"({"type": "Model", "pose": {"run": []}, "parts": [{"shape": "box"}]})",
                       "/pose/run", "unknown pose"},
        ModelErrorCase{"UnknownScrollAxis", R"({"type": "Model", "scroll": "w", "parts": [{"shape": "box"}]})",
                       "/scroll", "expected \"x\", \"y\" or \"z\""},
        ModelErrorCase{"UnknownModelField", R"({"type": "Model", "part": [], "parts": [{"shape": "box"}]})",
                       "/part", "unknown field of Model"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShippedModels, EveryModelUnderDataLoadsIntoAMesh) {
    RegisterEngineTypes();
    World world;
    world.log.enabled = false;
    // FACTORY_SOURCE_DIR comes from the build as a string literal, so the test finds the data
    // whatever folder it is started from.
    const std::string data = std::string(FACTORY_SOURCE_DIR) + "/data";
    world.Assets().SetDataRoot(data);
    int count = 0;
    // Looks only at the folder itself and not at subfolders; files without the .json extension are
    // passed over.
    for (const auto& f : std::filesystem::directory_iterator(data + "/models")) {
        if (f.path().extension() != ".json") continue;
        const std::string file = "models/" + f.path().filename().string();
        std::vector<LoadError> errors;
        auto model = world.Assets().Load<Model>(file, errors);
        ASSERT_TRUE(model) << JoinErrors(errors);
        // A model that loaded must not have left any reports either, so this is checked apart from
        // the pointer.
        EXPECT_TRUE(errors.empty()) << JoinErrors(errors);
        EXPECT_FALSE(model->mesh.Empty()) << file;
        // Parts may overlap, and the shared space then counts more than once, so the amount says
        // little. The sign still shows a model that is wound inward on the whole.
        EXPECT_GT(SignedVolume(model->mesh), 0.0f) << file;
        ++count;
    }
    // Without a lower bound the test would pass on an empty folder, since the loop would simply
    // have nothing to check.
    EXPECT_GE(count, 40);
}

} // namespace
