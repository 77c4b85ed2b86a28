/*
 * Checks when renderers share a material and when they get one of their own. Two renderers start
 * with the same shared material; asking one for a writable material replaces that slot with an
 * instance, so changes made through it, tweens included, stay off the shared material and the
 * other renderer. Further tests cover copied renderers, slot numbers out of range, float
 * properties with fallbacks, and materials named by path in scene data.
 */
#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/SceneFiles.h"
#include "engine/render/MaterialTweens.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMesh.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>

using namespace engine;

namespace {

// The declaration order is needed: Renderer() creates objects in world while car and other are
// being initialised, so world has to come first. The constructor body then puts the same body into
// slot 0 of both.
struct MaterialTest : ::testing::Test {
    World world;
    std::shared_ptr<Material> body = std::make_shared<Material>();
    MeshRenderer& car = Renderer("Car");
    MeshRenderer& other = Renderer("Other car");

    MaterialTest() {
        RegisterEngineTypes();
        body->color = Color(1, 0, 0, 1);
        body->SetFloat("_FillLine", 0.0f);
        world.Assets().Add("materials/body.json", body);
        car.materials = {body};
        other.materials = {body};
    }
    MeshRenderer& Renderer(const char* name) { return world.CreateObject(name).AddComponent<MeshRenderer>(); }
};

} // namespace

TEST_F(MaterialTest, WritingGivesTheRendererItsOwnInstanceAndLeavesTheSharedOneAlone) {
    // The instance starts as a copy and takes the slot at once, which is why SharedMaterial(0) of
    // this renderer returns it below while Source() still leads back to body.
    std::shared_ptr<Material> mine = car.GetMaterialForWrite(0);
    ASSERT_TRUE(mine);
    mine->SetFloat("_FillLine", 0.45f);
    mine->color = Color(0, 0, 1, 1);

    EXPECT_NE(mine, body);
    EXPECT_TRUE(mine->IsInstance());
    EXPECT_EQ(mine->Source(), body);
    EXPECT_FLOAT_EQ(body->GetFloat("_FillLine"), 0.0f);
    EXPECT_EQ(body->color, Color(1, 0, 0, 1));
    EXPECT_EQ(other.SharedMaterial(0), body);
    EXPECT_EQ(car.SharedMaterial(0), mine);
    EXPECT_TRUE(car.OwnsMaterial(0));
    EXPECT_FALSE(other.OwnsMaterial(0));
    // Later writes go to the same instance.
    EXPECT_EQ(car.GetMaterialForWrite(0), mine);
    EXPECT_FLOAT_EQ(car.GetMaterialForWrite(0)->GetFloat("_FillLine"), 0.45f);
}

TEST_F(MaterialTest, PuttingAMaterialInSharesItAgain) {
    // The result is dropped on purpose: the call is made for its side effect, leaving slot 0 owned
    // so that SetMaterial has an instance to replace.
    car.GetMaterialForWrite(0);
    auto paint = std::make_shared<Material>();
    paint->color = Color(0, 1, 0, 1);
    car.SetMaterial(0, paint);
    EXPECT_EQ(car.SharedMaterial(0), paint);
    EXPECT_FALSE(car.OwnsMaterial(0));
    // Ownership ended with SetMaterial, so this write makes a second instance, now from paint. The
    // offset stays off paint, while the colour is carried over.
    car.GetMaterialForWrite(0)->mainTextureOffset = vec2(0.3f, 0);
    EXPECT_EQ(paint->mainTextureOffset, vec2(0));
    EXPECT_EQ(car.SharedMaterial(0)->color, paint->color);
}

TEST_F(MaterialTest, CopiedRendererMakesItsOwnInstanceTooOnWrite) {
    auto mine = car.GetMaterialForWrite(0);
    mine->SetFloat("_FillLine", 0.45f);
    SceneObject& copy = world.Instantiate(car.Owner());
    auto* copied = copy.GetComponent<MeshRenderer>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->SharedMaterial(0), mine); // the copy starts out showing the same
    // Although the copy shows an instance already, that instance belongs to the first renderer.
    // The write therefore has to make another one, or 0.9 would show up on the original too.
    copied->GetMaterialForWrite(0)->SetFloat("_FillLine", 0.9f);
    EXPECT_FLOAT_EQ(mine->GetFloat("_FillLine"), 0.45f);
    EXPECT_FLOAT_EQ(copied->SharedMaterial(0)->GetFloat("_FillLine"), 0.9f);
}

TEST_F(MaterialTest, SlotsPastTheEndAnswerNothing) {
    EXPECT_EQ(car.SharedMaterial(3), nullptr);
    EXPECT_EQ(car.GetMaterialForWrite(-1), nullptr);
    // Setting a slot past the end is ignored and does not grow the list: the count stays 1, and
    // slot 3 is still not owned.
    car.SetMaterial(3, body);
    EXPECT_EQ(car.MaterialCount(), 1);
    EXPECT_FALSE(car.OwnsMaterial(3));
}

TEST_F(MaterialTest, FloatsReadTheirFallbackUntilSet) {
    EXPECT_FALSE(body->HasFloat("_Glow"));
    EXPECT_FLOAT_EQ(body->GetFloat("_Glow", 2.5f), 2.5f);
    body->SetFloat("_Glow", 1);
    // Setting a name again overwrites its entry. The list ends with two entries, _FillLine from
    // the fixture and _Glow, and not three.
    body->SetFloat("_Glow", 3);
    EXPECT_FLOAT_EQ(body->GetFloat("_Glow"), 3);
    EXPECT_EQ(body->floats.size(), 2u);
}

TEST_F(MaterialTest, MaterialsAndRenderersLoadFromData) {
    testing_support::TempDir dir;
    World w;
    w.Assets().SetDataRoot(dir.Path());
    dir.Write("materials/belt.json", R"({"type": "Material", "shader": "unlit", "color": "#336699",
        "mainTextureScale": [2, 1], "floats": [{"name": "_FillLine", "value": 0.45}]})");
    // No door.glb is written to the folder, and the scene must still build: a skinned mesh keeps
    // such a name without needing the file at load time.
    dir.Write("scenes/s.json", R"({"objects": [
      {"name": "Belt", "components": [
        {"type": "MeshRenderer", "mesh": "Plane", "materials": ["materials/belt.json"]}]},
      {"name": "Door", "components": [{"type": "SkinnedMesh", "meshName": "meshes/door.glb",
         "materials": ["materials/belt.json", "materials/belt.json"], "blendShapeWeights": [0]}]}]})");
    std::vector<LoadError> errors;
    ASSERT_TRUE(BuildScene(w, "scenes/s.json", errors)) << JoinErrors(errors);
    const auto* belt = w.FindObject("Belt")->GetComponent<MeshRenderer>();
    ASSERT_NE(belt, nullptr);
    EXPECT_EQ(belt->mesh, MeshKind::Plane);
    ASSERT_TRUE(belt->SharedMaterial(0));
    EXPECT_EQ(belt->SharedMaterial(0)->shader, "unlit");
    EXPECT_EQ(belt->SharedMaterial(0)->mainTextureScale, vec2(2, 1));
    EXPECT_FLOAT_EQ(belt->SharedMaterial(0)->GetFloat("_FillLine"), 0.45f);
    auto* door = w.FindObject("Door")->GetComponent<SkinnedMesh>();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->MaterialCount(), 2);
    // Compares pointers, not contents: the path is named three times in the scene, and both
    // renderers must hold the same cached object.
    EXPECT_EQ(door->SharedMaterial(1), belt->SharedMaterial(0)); // one file, one material
    EXPECT_EQ(door->BlendShapeCount(), 1);
}

TEST_F(MaterialTest, ColourTweenOfARenderersOwnMaterialLeavesTheFileAlone) {
    std::shared_ptr<Material> mine = car.GetMaterialForWrite(0);
    TweenColor(world, *mine, Color(0, 0, 1, 1), 0.5f);
    // Both tweens run on one material at the same time. The colour target has alpha 1, yet alpha
    // must end at 0.25, so the colour tween must not have the last word on alpha.
    TweenAlpha(world, *mine, 0.25f, 0.5f);
    // 31 steps are about 0.517 s, one frame more than the 0.5 s tweens need. The colour is then
    // compared exactly, so a tween has to finish on its target value and not just near it.
    for (int i = 0; i < 31; ++i)
        world.Step(1.0f / 60.0f);
    EXPECT_EQ(vec3(mine->color), vec3(0, 0, 1));
    EXPECT_FLOAT_EQ(mine->Alpha(), 0.25f);
    EXPECT_EQ(body->color, Color(1, 0, 0, 1));
}
