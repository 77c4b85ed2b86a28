/*
 * Builds small worlds and checks the draw list that the collector makes of them, with no renderer
 * involved. Each test creates objects through the fixture's helpers, adjusts the returned
 * components, and then collects. The list sorts what it finds into opaque and see-through
 * instances per mesh slot, batches per model, outlines, line vertices and emitters, next to the
 * view, the light and some counts. Later tests give objects a real model and follow its colours,
 * pose, belt stripes and fill line into the instance data.
 */
#include "platform/sdl/gles/SceneCollector.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/World.h"
#include "engine/data/EngineTypes.h"
#include "engine/render/AudioListener.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Model.h"
#include "engine/render/Outline.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/SkinnedMesh.h"
#include "engine/render/UIParticleRenderer.h"

#include <gtest/gtest.h>

namespace {

using engine::MeshKind;
using engine::vec2;
using engine::vec3;
using engine::vec4;
using platform::DrawList;
using platform::MeshSlot;
using platform::SceneCollector;

const vec2 kScreen(540, 960);

// Holds one world and one collector for each test. The collector is reused by every Collect call
// in a test, so a second call also shows that nothing lingers from the first.
class SceneCollectorTest : public ::testing::Test {
protected:
    SceneCollectorTest() {
        engine::RegisterEngineTypes();
        world.log.enabled = false;
    }

    std::shared_ptr<engine::Material> Material(const vec4& color, const std::string& shader = "standard") {
        auto m = std::make_shared<engine::Material>();
        m->color = color;
        m->shader = shader;
        return m;
    }

    engine::MeshRenderer& Mesh(const std::string& name, MeshKind kind, const vec3& position,
                               const vec4& color, engine::SceneObject* parent = nullptr) {
        // The object belongs to the world, and the reference returned lets a test change the
        // renderer before it collects. The renderer starts with a single material, so a material
        // pushed later becomes the second one.
        engine::SceneObject& o = world.CreateObject(name, parent);
        o.SetLocalPosition(position);
        auto& r = o.AddComponent<engine::MeshRenderer>();
        r.mesh = kind;
        r.materials.push_back(Material(color));
        return r;
    }

    // A main camera above and behind the origin looking at it.
    engine::Camera& MainCamera() {
        engine::SceneObject& o = world.CreateObject("Camera");
        // Ten up and ten back gives a view 45 degrees downwards, with +Z leading away from the
        // camera. The depth and culling tests depend on this.
        o.SetPosition(vec3(0, 10, -10));
        o.LookAt(vec3(0));
        auto& c = o.AddComponent<engine::Camera>();
        c.isMain = true;
        c.backgroundColor = vec4(0.1f, 0.2f, 0.3f, 1.0f);
        return c;
    }

    DrawList Collect() {
        DrawList list;
        collector.Collect(world, kScreen, list);
        return list;
    }

    engine::World world;
    SceneCollector collector;
};

TEST_F(SceneCollectorTest, BatchesByMeshKindWithEachInstancesColourAndPlace) {
    MainCamera();
    Mesh("A", MeshKind::Cube, vec3(1, 0, 0), vec4(1, 0, 0, 1));
    Mesh("B", MeshKind::Cube, vec3(-1, 0, 0), vec4(0, 1, 0, 1));
    Mesh("C", MeshKind::Sphere, vec3(0, 1, 0), vec4(0, 0, 1, 1));
    const DrawList list = Collect();
    // Instances within a slot keep the order in which their objects were created, which the
    // indices below rely on.
    const auto& cubes = list.opaque[MeshSlot(MeshKind::Cube)];
    ASSERT_EQ(cubes.size(), 2u);
    EXPECT_EQ(cubes[0].color, vec4(1, 0, 0, 1));
    // The fourth column of the matrix holds the translation.
    EXPECT_EQ(vec3(cubes[0].model[3]), vec3(1, 0, 0));
    EXPECT_EQ(cubes[1].color, vec4(0, 1, 0, 1));
    ASSERT_EQ(list.opaque[MeshSlot(MeshKind::Sphere)].size(), 1u);
    EXPECT_EQ(list.stats.meshInstances, 3u);
    EXPECT_TRUE(list.view.fromSceneCamera);
    EXPECT_EQ(list.view.background, vec4(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST_F(SceneCollectorTest, ChildrenAreDrawnWhereTheirParentsPutThem) {
    MainCamera();
    engine::SceneObject& parent = world.CreateObject("Parent");
    parent.SetLocalPosition(vec3(2, 0, 1));
    parent.SetLocalEulerAngles(vec3(0, 90, 0));
    parent.SetLocalScale(vec3(2));
    auto& child = Mesh("Child", MeshKind::Cube, vec3(0, 0, 1), vec4(1), &parent);
    const DrawList list = Collect();
    // Index 0 is used as the cube's slot here and in the tests below.
    ASSERT_EQ(list.opaque[0].size(), 1u);
    // Taken from the object itself, so the test compares the whole matrix, with turn and scale,
    // and not just the position.
    const engine::mat4 expected = child.Owner().LocalToWorld();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(list.opaque[0][0].model[c][r], expected[c][r], 1e-5f);
}

TEST_F(SceneCollectorTest, InactiveObjectsAndDisabledRenderersAreNotDrawn) {
    MainCamera();
    Mesh("Shown", MeshKind::Cube, vec3(0), vec4(1));
    Mesh("Hidden", MeshKind::Cube, vec3(0), vec4(1)).Owner().SetActive(false);
    Mesh("Off", MeshKind::Cube, vec3(0), vec4(1)).SetEnabled(false);
    engine::SceneObject& parent = world.CreateObject("InactiveParent");
    Mesh("UnderInactive", MeshKind::Cube, vec3(0), vec4(1), &parent);
    // The child's own flag stays on; it has to vanish because of its parent alone.
    parent.SetActive(false);
    EXPECT_EQ(Collect().opaque[0].size(), 1u);
}

TEST_F(SceneCollectorTest, SeeThroughMaterialsAreDrawnLastFarthestFirst) {
    MainCamera();
    // Created nearest first, so plain creation order would fail. The camera is about 12.2 units
    // from this one and 17.2 from the far one, and an alpha below 1 is what makes them
    // see-through.
    Mesh("Near", MeshKind::Cube, vec3(0, 0, -3), vec4(1, 1, 1, 0.5f));
    Mesh("Far", MeshKind::Cube, vec3(0, 0, 4), vec4(1, 1, 1, 0.5f));
    Mesh("Solid", MeshKind::Cube, vec3(0), vec4(1));
    const DrawList list = Collect();
    ASSERT_EQ(list.transparent[0].size(), 2u);
    EXPECT_FLOAT_EQ(list.transparent[0][0].model[3].z, 4.0f);
    EXPECT_FLOAT_EQ(list.transparent[0][1].model[3].z, -3.0f);
    EXPECT_EQ(list.opaque[0].size(), 1u);
}

TEST_F(SceneCollectorTest, WhatTheCameraCannotSeeIsCulled) {
    MainCamera();
    Mesh("InFront", MeshKind::Cube, vec3(0), vec4(1));
    // The camera looks towards +Z from z = -10, so z = -30 lies behind it, while the next one is
    // far outside the side of the view.
    Mesh("Behind", MeshKind::Cube, vec3(0, 10, -30), vec4(1));
    Mesh("FarLeft", MeshKind::Cube, vec3(-200, 0, 0), vec4(1));
    const DrawList list = Collect();
    EXPECT_EQ(list.opaque[0].size(), 1u);
    EXPECT_EQ(list.stats.culled, 2u);
}

TEST_F(SceneCollectorTest, WithoutACameraTheFloorIsSeenFromAboveAndBehind) {
    Mesh("AtOrigin", MeshKind::Cube, vec3(0), vec4(1));
    const DrawList list = Collect();
    EXPECT_FALSE(list.view.fromSceneCamera);
    EXPECT_GT(list.view.eye.y, 5.0f);
    EXPECT_LT(list.view.eye.z, 0.0f);
    // Dividing by w gives screen coordinates from -1 to 1, so zero in both means that the default
    // view is centred on the origin.
    const vec4 clip = list.view.viewProjection * vec4(0, 0, 0, 1);
    EXPECT_NEAR(clip.x / clip.w, 0.0f, 1e-4f);
    EXPECT_NEAR(clip.y / clip.w, 0.0f, 1e-4f);
    // +X is right on screen, +Z is up the screen (away from the viewer).
    const vec4 right = list.view.viewProjection * vec4(1, 0, 0, 1);
    const vec4 ahead = list.view.viewProjection * vec4(0, 0, 1, 1);
    EXPECT_GT(right.x / right.w, 0.0f);
    EXPECT_GT(ahead.y / ahead.w, 0.0f);
    EXPECT_EQ(list.opaque[0].size(), 1u);
}

TEST_F(SceneCollectorTest, OpaqueThingsCastIntoTheShadowMapButFloorsAndSeeThroughThingsDoNot) {
    MainCamera();
    Mesh("Crate", MeshKind::Cube, vec3(0, 0.5f, 0), vec4(1));
    Mesh("Log", MeshKind::Capsule, vec3(2, 0.5f, 0), vec4(1));
    Mesh("Plane", MeshKind::Plane, vec3(0), vec4(1));
    Mesh("Zone", MeshKind::Cube, vec3(-2, 0.05f, 0), vec4(1, 1, 1, 0.4f));
    Mesh("FarAway", MeshKind::Cube, vec3(0, 0.5f, 400), vec4(1)); // culled: outside the view
    const DrawList list = Collect();
    // Only the crate and the log count. The plane is left out for its kind, the zone for its alpha
    // of 0.4, and the last cube for being out of view.
    EXPECT_EQ(list.shadowCasters, 2u);
}

TEST_F(SceneCollectorTest, TheLightsBoxHoldsTheFloorInViewAndLooksAlongTheLight) {
    MainCamera();
    const DrawList list = Collect();
    // Gives a point's place in the light's box, where every axis runs from -1 to 1. A point
    // outside that range would have no place in the shadow map.
    auto project = [&](const vec3& p) {
        const vec4 q = list.light.viewProjection * vec4(p, 1.0f);
        return vec3(q) / q.w;
    };
    // The floor around the point looked at, and a tall thing standing there.
    for (const vec3& p : {vec3(0), vec3(3, 0, 3), vec3(-3, 0, -2), vec3(0, 3, 0)}) {
        const vec3 q = project(p);
        EXPECT_LT(std::fabs(q.x), 1.0f) << p.x << " " << p.z;
        EXPECT_LT(std::fabs(q.y), 1.0f) << p.x << " " << p.z;
        EXPECT_LT(std::fabs(q.z), 1.0f) << p.x << " " << p.z;
    }
    // Points along the light's direction fall on the same texel, nearer ones in front.
    const vec3 ground = project(vec3(1, 0, 1));
    // toLight points from the scene to the light, so a step along it must leave x and y alone and
    // only reduce the depth. If x or y moved, shadows would fall beside the things that cast them.
    const vec3 above = project(vec3(1, 0, 1) + list.light.toLight * 2.0f);
    EXPECT_NEAR(ground.x, above.x, 1e-4f);
    EXPECT_NEAR(ground.y, above.y, 1e-4f);
    EXPECT_LT(above.z, ground.z);
    EXPECT_GT(list.light.toLight.y, 0.5f);
}

TEST_F(SceneCollectorTest, SkinnedAndNamedMeshesAreStoodInForWithTheirColour) {
    MainCamera();
    engine::SceneObject& o = world.CreateObject("Worker");
    auto& s = o.AddComponent<engine::SkinnedMesh>();
    s.materials.push_back(Material(vec4(0.2f, 0.4f, 0.6f, 1)));
    // This renderer has a mesh name but no model, which is the case that falls back to the cube.
    Mesh("Truck", MeshKind::Named, vec3(1, 0, 0), vec4(0.9f, 0.1f, 0.1f, 1)).meshName = "meshes/truck.glb";
    const DrawList list = Collect();
    ASSERT_EQ(list.opaque[MeshSlot(MeshKind::Capsule)].size(), 1u);
    EXPECT_EQ(list.opaque[MeshSlot(MeshKind::Capsule)][0].color, vec4(0.2f, 0.4f, 0.6f, 1));
    // It stands on the object's origin rather than sinking half into the floor.
    const auto& standIn = list.opaque[MeshSlot(MeshKind::Capsule)][0].model;
    // The capsule reaches from -1 to 1 in its own space, so its lowest point has to land on height
    // 0, and its top well above 1.5.
    EXPECT_NEAR((standIn * vec4(0, -1, 0, 1)).y, 0.0f, 1e-5f);
    EXPECT_GT((standIn * vec4(0, 1, 0, 1)).y, 1.5f);
    ASSERT_EQ(list.opaque[MeshSlot(MeshKind::Cube)].size(), 1u);
}

TEST_F(SceneCollectorTest, UnlitMaterialsAndOutlinesAreMarked) {
    MainCamera();
    auto& glow = Mesh("Glow", MeshKind::Cube, vec3(0), vec4(1));
    glow.SetMaterial(0, Material(vec4(1, 1, 0, 1), "unlit"));
    engine::SceneObject& car = world.CreateObject("Car");
    // The outline sits on the parent and the mesh on a child, so the collector has to apply it to
    // the renderers below.
    auto& outline = car.AddComponent<engine::Outline>();
    outline.color = vec4(1, 0.5f, 0, 1);
    outline.width = 4;
    Mesh("Body", MeshKind::Cube, vec3(2, 0, 0), vec4(1), &car);
    DrawList list = Collect();
    ASSERT_EQ(list.opaque[0].size(), 2u);
    // params.x is 1 for an unlit material and 0 for a lit one.
    EXPECT_EQ(list.opaque[0][0].params.x, 1.0f);
    EXPECT_EQ(list.opaque[0][1].params.x, 0.0f);
    ASSERT_EQ(list.outlines[0].size(), 1u);
    // The outline instance takes its colour from the outline component and not from the mesh, and
    // carries the width in params.y.
    EXPECT_EQ(list.outlines[0][0].color, vec4(1, 0.5f, 0, 1));
    EXPECT_EQ(list.outlines[0][0].params.y, 4.0f);
    outline.SetEnabled(false);
    list = Collect();
    EXPECT_TRUE(list.outlines[0].empty());
}

TEST_F(SceneCollectorTest, LinesBecomeCameraFacingStripsOfTheirWidth) {
    MainCamera();
    engine::SceneObject& o = world.CreateObject("Guide");
    auto& line = o.AddComponent<engine::LineRenderer>();
    line.points = {vec3(0, 0, 0), vec3(2, 0, 0), vec3(2, 0, 2)};
    line.startWidth = line.endWidth = 0.4f;
    line.color = vec4(0, 1, 0, 1);
    const DrawList list = Collect();
    ASSERT_EQ(list.lines.size(), 12u); // two segments, two triangles each
    // The first segment runs along X, seen from above: its width lies across it, along Z mostly.
    const vec3 across = list.lines[1].position - list.lines[0].position;
    EXPECT_NEAR(glm::length(across), 0.4f, 1e-4f);
    EXPECT_NEAR(across.x, 0.0f, 1e-4f);
    EXPECT_EQ(list.lines[0].color, vec4(0, 1, 0, 1));

    // From here on the points count from the object, so moving it by 5 along Z must carry the
    // strip along.
    line.useWorldSpace = false;
    o.SetLocalPosition(vec3(0, 0, 5));
    const DrawList moved = Collect();
    // The midpoint of the two sides lies on the line itself. Comparing midpoints leaves out the
    // strip's turn towards the camera, which may change as the line moves.
    const vec3 before = (list.lines[0].position + list.lines[1].position) * 0.5f;
    const vec3 after = (moved.lines[0].position + moved.lines[1].position) * 0.5f;
    EXPECT_NEAR(after.z - before.z, 5.0f, 1e-4f);
}

TEST_F(SceneCollectorTest, EmittersAreListedAndTheListenerIsFound) {
    engine::Camera& cam = MainCamera();
    auto& listener = cam.Owner().AddComponent<engine::AudioListener>();
    engine::SceneObject& smoke = world.CreateObject("Smoke");
    smoke.SetLocalPosition(vec3(1, 2, 3));
    smoke.AddComponent<engine::ParticleSystem>();
    engine::SceneObject& ui = world.CreateObject("Coins");
    // The scale is set on the parent of the particle system, so the emitter has to pick it up from
    // the object above it.
    ui.AddComponent<engine::UIParticleRenderer>().scale = 2.0f;
    engine::SceneObject& burst = world.CreateObject("Burst", &ui);
    burst.AddComponent<engine::ParticleSystem>();
    DrawList list = Collect();
    ASSERT_EQ(list.emitters.size(), 2u);
    EXPECT_EQ(list.emitters[0].position, vec3(1, 2, 3));
    // Zero stands for an emitter of the scene, with no interface renderer above it.
    EXPECT_EQ(list.emitters[0].uiScale, 0.0f);
    EXPECT_EQ(list.emitters[1].uiScale, 2.0f);
    EXPECT_TRUE(list.audioListenerActive);
    listener.SetEnabled(false);
    EXPECT_FALSE(Collect().audioListenerActive);
}

} // namespace

namespace {

// A model of two parts, each in its own slot, with walking and carrying poses.
std::shared_ptr<engine::Model> TwoSlotModel() {
    auto model = std::make_shared<engine::Model>();
    model->slots = {{"paint", vec4(0.1f, 0.2f, 0.3f, 1)}, {"trim", vec4(0.9f, 0.8f, 0.7f, 1)}};
    engine::ModelPart body;
    engine::ModelPart trim;
    // The body keeps the default slot, so the two parts draw from different slots.
    trim.slot = 1;
    trim.position = vec3(0, 1, 0);
    model->parts = {body, trim};
    // These are the names of animator states. While one of them is playing, the model takes the
    // matching pose.
    model->pose.walk = {"Walk"};
    model->pose.carry = {"Carry"};
    std::string error;
    // The mesh is built from the parts, so they have to be complete before this call.
    EXPECT_TRUE(engine::BuildModelMesh(model->parts, model->mesh, error)) << error;
    return model;
}

} // namespace

TEST_F(SceneCollectorTest, ModelsAreBatchedPerModelWithTheirSlotsColouredByMaterialsOrDefaults) {
    MainCamera();
    const auto model = TwoSlotModel();
    auto& a = Mesh("A", MeshKind::Named, vec3(0), vec4(1, 0, 0, 1));
    // All three renderers share one model object, which is why they end up in a single batch.
    a.model = model;
    auto& b = Mesh("B", MeshKind::Named, vec3(1, 0, 0), vec4(0, 1, 0, 1));
    b.model = model;
    b.materials.push_back(Material(vec4(0, 0, 1, 1)));
    auto& preview = Mesh("Preview", MeshKind::Named, vec3(-1, 0, 0), vec4(1, 1, 1, 0.4f));
    preview.model = model;
    const DrawList list = Collect();
    ASSERT_EQ(list.models.size(), 1u);
    const platform::ModelBatch& batch = list.models[0];
    EXPECT_EQ(batch.model, model);
    ASSERT_EQ(batch.opaque.size(), 2u);
    // Slot 0 from the first material; slot 1 from the second, or the model's own colour.
    EXPECT_EQ(batch.opaque[0].color, vec4(1, 0, 0, 1));
    // The instance's colour already holds model slot 0, so slots[0] is model slot 1. A has only
    // one material and falls back to the trim colour of the model.
    EXPECT_EQ(batch.opaque[0].slots[0], vec4(0.9f, 0.8f, 0.7f, 1));
    EXPECT_EQ(batch.opaque[1].slots[0], vec4(0, 0, 1, 1));
    // A see-through first material makes every slot see-through.
    ASSERT_EQ(batch.transparent.size(), 1u);
    // The preview has a single material with alpha 0.4. The trim keeps its own colour but must
    // take over that alpha, or half the preview would look solid.
    EXPECT_FLOAT_EQ(batch.transparent[0].slots[0].w, 0.4f);
    // A and B cast shadows; the see-through preview does not.
    EXPECT_EQ(list.shadowCasters, 2u);
    EXPECT_TRUE(list.opaque[MeshSlot(MeshKind::Cube)].empty()) << "a model is not drawn as a cube too";
}

TEST_F(SceneCollectorTest, AModelTakesItsPoseFromTheAnimatorAboveIt) {
    MainCamera();
    std::vector<engine::LoadError> errors;
    auto graph = engine::AnimatorController::FromJsonText(R"({"type": "AnimatorController",
        "parameters": [{"name": "carrying", "type": "bool"}], "entry": "Walk",
        "states": [{"name": "Walk", "length": 0.8}, {"name": "Carry", "length": 1.0}],
        "transitions": [{"from": "Walk", "to": "Carry", "conditions": [{"parameter": "carrying", "test": "true"}]}]})",
                                                          "anim/test.json", errors);
    ASSERT_TRUE(graph) << engine::JoinErrors(errors);
    engine::SceneObject& rig = world.CreateObject("Rig");
    auto& animator = rig.AddComponent<engine::Animator>();
    animator.controller = graph;
    // The model hangs below the object with the animator, so the pose has to be looked up through
    // the parent.
    Mesh("Body", MeshKind::Named, vec3(0), vec4(1), &rig).model = TwoSlotModel();
    // A quarter of the walk's loop in: the limbs are at their widest swing.
    for (int i = 0; i < 10; ++i)
        world.Step(0.02f);
    DrawList list = Collect();
    ASSERT_EQ(list.models.size(), 1u);
    // x is the swing of the limbs and y how far the arms are raised; walking uses the first and
    // leaves the second at zero.
    const vec4 walking = list.models[0].opaque[0].pose;
    EXPECT_GT(std::fabs(walking.x), 0.3f);
    EXPECT_EQ(walking.y, 0.0f);
    animator.SetBool("carrying", true);
    // The steps let the controller take the transition to Carry before the next collect.
    world.Step(0.02f);
    world.Step(0.02f);
    list = Collect();
    const vec4 carrying = list.models[0].opaque[0].pose;
    EXPECT_EQ(carrying.x, 0.0f);
    EXPECT_GT(carrying.y, 1.0f) << "the arms are raised to carry";
}

TEST_F(SceneCollectorTest, ABeltModelsBandsFollowItsMaterialsTextureOffset) {
    MainCamera();
    auto model = TwoSlotModel();
    model->scrollAxis = 1;
    auto& belt = Mesh("Belt", MeshKind::Named, vec3(0), vec4(1));
    belt.model = model;
    belt.materials[0]->mainTextureScale = vec2(4, 1);
    belt.materials[0]->mainTextureOffset = vec2(0.25f, 0);
    const DrawList list = Collect();
    ASSERT_EQ(list.models.size(), 1u);
    // scrollAxis 1 puts the stripe value into y and leaves x and z at zero. In this case the
    // texture scale of 4 arrives as 8 and the offset of 0.25 as 0.5.
    EXPECT_EQ(list.models[0].opaque[0].stripe, vec4(0, 8, 0, 0.5f));
}

// A "fill" material's line reaches the renderer as a local height within the thing's own box,
// bottom to top, with a flag; nothing else is marked.
TEST_F(SceneCollectorTest, AFillMaterialsLineIsAFractionOfTheThingsOwnHeight) {
    MainCamera();
    const auto model = TwoSlotModel(); // from y -0.5 to 1.5
    struct Case {
        const char* name;
        MeshKind kind;
        const char* shader;
        bool hasLine;
        // A fraction of the height, where 0 is the bottom and 1 the top; it is set on the material
        // only if hasLine is true.
        float line;
        // z is the line's local height, bottom + line * height, and w is 1 when there is a line to
        // draw.
        vec4 params; // as collected
    };
    // The model is 2 high from -0.5, so 0.25 gives -0.5 + 0.5 = 0 and 1.5 gives 2.5, which is not
    // clamped. Without a set line the top, 1.5, is used, so the thing looks full. The cylinder
    // runs from -1 to 1, so a quarter gives -0.5. A plane has no height to take a fraction of and
    // stays unmarked.
    const Case cases[] = {
        {"model a quarter full", MeshKind::Named, "fill", true, 0.25f, vec4(0, 0, 0.0f, 1)},
        {"model past the top", MeshKind::Named, "fill", true, 1.5f, vec4(0, 0, 2.5f, 1)},
        {"model without a line", MeshKind::Named, "fill", false, 0.0f, vec4(0, 0, 1.5f, 1)},
        {"standard shader", MeshKind::Named, "standard", true, 0.25f, vec4(0)},
        {"cube half full", MeshKind::Cube, "fill", true, 0.5f, vec4(0, 0, 0.0f, 1)},
        {"cylinder a quarter full", MeshKind::Cylinder, "fill", true, 0.25f, vec4(0, 0, -0.5f, 1)},
        {"flat plane", MeshKind::Plane, "fill", true, 0.5f, vec4(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& r = Mesh(c.name, c.kind, vec3(0), vec4(0.5f, 0.5f, 0.5f, 1));
        if (c.kind == MeshKind::Named) r.model = model;
        r.materials[0]->shader = c.shader;
        if (c.hasLine) r.materials[0]->SetFloat("_FillLine", c.line);
        const DrawList list = Collect();
        // at(0) throws if no batch was collected, where plain indexing would read past the end of
        // an empty list.
        const auto& instances =
            c.kind == MeshKind::Named ? list.models.at(0).opaque : list.opaque[MeshSlot(c.kind)];
        ASSERT_EQ(instances.size(), 1u);
        EXPECT_FLOAT_EQ(instances[0].params.x, c.params.x);
        EXPECT_FLOAT_EQ(instances[0].params.z, c.params.z);
        EXPECT_FLOAT_EQ(instances[0].params.w, c.params.w);
        r.Owner().SetActive(false); // out of the next case's list
    }
}
