/*
 * Small JSON scenes, templates and assets are written to a temporary directory, loaded through the
 * engine, and compared with the world or the error list that results. The fixture registers the
 * component and asset types and points the asset cache at that directory; its loading helper
 * writes one scene, builds it and hands back the errors. The type descriptions supply the names
 * that the JSON uses for fields, enum values and methods. A failed load must leave no root
 * objects, which the table of bad scenes relies on because it runs all its cases in one world.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/SceneFiles.h"
#include "support/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// The order matters: the names given in Station::Describe are matched to the enumerators by
// position, so "Busy" loads as the second one.
enum class Mood { Calm, Busy };

// Has a field for each kind of value the loader is tested on: numbers, text, vector, colour, enum,
// flag, object and component handles, a list of handles and a call list.
struct Station : Component {
    float timeToStack = 0.15f;
    int capacity = 6;
    std::string label;
    vec3 offset{0.0f};
    Color tint{1.0f};
    Mood mood = Mood::Calm;
    bool flag = false;
    Ref<SceneObject> drop;
    Ref<Station> next;
    std::vector<Ref<SceneObject>> slots;
    CallList onDone;
    // Left out of Describe, so no scene can set it; it changes only through Hit and Add and so
    // proves that a call arrived.
    int hits = 0;

    void Hit() { ++hits; }
    void Add(int n) { hits += n; }
    // The strings are the keys accepted in a component's JSON. A key that is not listed, such as
    // "speed", is reported as an unknown field of TestStation.
    static void Describe(Fields<Station>& f) {
        f.Field("timeToStack", &Station::timeToStack).Field("capacity", &Station::capacity);
        f.Field("label", &Station::label).Field("offset", &Station::offset).Field("tint", &Station::tint);
        // EnumNames belongs to the field added just before it, so it must directly follow mood.
        f.Field("mood", &Station::mood).EnumNames({"Calm", "Busy"});
        f.Field("flag", &Station::flag).Field("drop", &Station::drop).Field("next", &Station::next);
        f.Field("slots", &Station::slots).Field("onDone", &Station::onDone);
        // Call lists find methods by these names. Add takes an int, which the scene supplies as
        // "arg"; a name not listed, such as "Jump", is an error.
        f.Method("Hit", &Station::Hit).Method("Add", &Station::Add);
    }
};

struct Counter : Asset {
    int start = 0;
    static void Describe(Fields<Counter>& f) { f.Field("start", &Counter::start); }
};

// Refers to other files in two ways: counter names an asset file, while prefab takes either a
// template file or an object path such as "./Top".
struct Holder : Component {
    std::shared_ptr<Counter> counter;
    Ref<SceneObject> prefab;
    static void Describe(Fields<Holder>& f) { f.Field("counter", &Holder::counter).Field("prefab", &Holder::prefab); }
};

struct SceneFilesTest : ::testing::Test {
    // Declared before the world, so it is destroyed after it and the files outlive everything that
    // was loaded from them.
    TempDir dir;
    World world;

    SceneFilesTest() {
        // GoogleTest constructs a new fixture for each test, so the same types are registered
        // again under the same names every time.
        TypeRegistry::Instance().Register<Station>("TestStation");
        TypeRegistry::Instance().Register<Holder>("TestHolder");
        TypeRegistry::Instance().RegisterAsset<Counter>("TestCounter");
        world.Assets().SetDataRoot(dir.Path());
        world.log.enabled = false;
    }

    // Overwrites the same scene file on each call and returns a fresh error list. It does not
    // clear the world, so objects from an earlier successful load would still be there on the next
    // call.
    std::vector<LoadError> Load(const std::string& sceneJson) {
        dir.Write("scenes/s.json", sceneJson);
        std::vector<LoadError> errors;
        world.scenes.SetList({{"s", JsonScene("scenes/s.json")}});
        BuildScene(world, "scenes/s.json", errors);
        return errors;
    }
};

}  // namespace

TEST_F(SceneFilesTest, LoadsObjectsFieldsHandlesAndCalls) {
    dir.Write("templates/box.json", R"({"name": "Box", "tag": "convertable", "children": [{"name": "Top"}],
        "components": [{"type": "TestHolder", "prefab": "./Top"}]})");
    dir.Write("assets/counter.json", R"({"type": "TestCounter", "start": 4})");
    // Place refers to Other before Other appears in the text, so handles can be resolved only once
    // all the objects exist. A path such as "Place/Drop" starts at a root object and goes down by
    // child name.
    const auto errors = Load(R"({"objects": [
      {"name": "Place", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2,
       "components": [{"type": "TestStation", "timeToStack": 0.3, "capacity": 9, "label": "hi",
                       "offset": [0, 1, 0], "tint": "#ff000080", "mood": "Busy", "flag": true,
                       "drop": "Place/Drop", "next": {"object": "Other", "component": "TestStation"},
                       "slots": ["Place/Drop", "Other"],
                       "onDone": [{"object": "Other", "component": "TestStation", "method": "Add", "arg": 5},
                                  {"object": "Place/Drop", "method": "SetActive", "arg": false}]}],
       "children": [{"name": "Drop"}]},
      {"name": "Other", "components": [{"type": "TestStation", "enabled": false},
                                       {"type": "TestHolder", "counter": "assets/counter.json",
                                        "prefab": "templates/box.json"}]},
      {"name": "Truck", "template": "templates/box.json", "position": [5, 0, 0],
       "components": [{"type": "TestHolder", "counter": "assets/counter.json"}]}]})");
    ASSERT_TRUE(errors.empty()) << JoinErrors(errors);
    SceneObject* place = world.FindObject("Place");
    SceneObject* other = world.FindObject("Other");
    ASSERT_TRUE(place && other);
    // Place and Other are finished by hand before the call list below acts on them; Truck is only
    // read and goes without this step.
    world.FinishConstruction(*place);
    world.FinishConstruction(*other);
    auto* s = place->GetComponent<Station>();
    EXPECT_FLOAT_EQ(s->timeToStack, 0.3f);
    EXPECT_EQ(s->capacity, 9);
    EXPECT_EQ(s->label, "hi");
    EXPECT_EQ(s->mood, Mood::Busy);
    // The last two hex digits of "#ff000080" are the alpha: 0x80 is 128, and 128 / 255 is about
    // 0.502.
    EXPECT_NEAR(s->tint.w, 128.0f / 255.0f, 1e-6f);
    EXPECT_EQ(s->drop.Get(), place->Find("Drop"));
    EXPECT_EQ(s->next.Get(), other->GetComponent<Station>());
    ASSERT_EQ(s->slots.size(), 2u);
    EXPECT_EQ(s->slots[1].Get(), other);
    EXPECT_FALSE(other->GetComponent<Station>()->IsEnabled());
    // A single number for "scale" is spread over all three axes.
    EXPECT_EQ(place->LocalScale(), vec3(2.0f));
    // A turn of 90 degrees about y takes the forward direction from +z to +x.
    EXPECT_NEAR(place->Forward().x, 1.0f, 1e-5f);

    // Runs both entries of onDone: Add(5) raises hits from 0 to 5, and SetActive(false) switches
    // Drop off. The first call gets through although the target station is disabled.
    s->onDone.Invoke();
    EXPECT_EQ(other->GetComponent<Station>()->hits, 5);
    EXPECT_FALSE(place->Find("Drop")->ActiveSelf());

    auto* holder = other->GetComponent<Holder>();
    ASSERT_TRUE(holder->counter);
    EXPECT_EQ(holder->counter->start, 4);
    ASSERT_TRUE(holder->prefab);
    // The handle points at the template object itself; naming a template in a field does not make
    // a copy in the scene.
    EXPECT_TRUE(holder->prefab->IsTemplate());

    SceneObject* truck = world.FindObject("Truck");
    ASSERT_NE(truck, nullptr);
    // The tag comes from the template, while the name was replaced by the scene's own, which is
    // why FindObject finds "Truck" and not "Box".
    EXPECT_EQ(truck->tag, "convertable");
    // The scene's TestHolder entry is merged into the one from the template: the same component
    // ends up with prefab from the template and counter from the scene.
    auto* truckHolder = truck->GetComponent<Holder>();
    EXPECT_EQ(truckHolder->prefab.Get(), truck->Find("Top")) << "template handles point into the copy";
    EXPECT_EQ(truckHolder->counter, holder->counter) << "an asset is loaded once and shared";
}

// One faulty scene and the error it must give. Place and message are compared in full, so
// rewording a loader message means changing it here too.
struct BadCase {
    const char* what;
    const char* objects;
    // Slash-separated path into the scene's JSON with indexes from zero, so
    // "/objects/0/components/0/type" is the type of the first component of the first object.
    const char* place;
    const char* message;
};

TEST_F(SceneFilesTest, EveryKindOfErrorIsReportedWithItsPlace) {
    // The range cases sit beyond known limits: 3000000000 is above 2147483647, the largest 32-bit
    // int; 1e300 fits a double but not a float, which ends near 3.4e38; and mood 7 is past the two
    // names, numbered 0 and 1.
    const BadCase cases[] = {
        {"unknown component", R"([{"name": "A", "components": [{"type": "Nope"}]}])", "/objects/0/components/0/type",
         "unknown component type \"Nope\""},
        {"unknown field", R"([{"name": "A", "components": [{"type": "TestStation", "speed": 1}]}])",
         "/objects/0/components/0/speed", "unknown field of TestStation"},
        {"wrong type", R"([{"name": "A", "components": [{"type": "TestStation", "capacity": "six"}]}])",
         "/objects/0/components/0/capacity", "expected an integer, got a string"},
        {"fraction for an integer", R"([{"name": "A", "components": [{"type": "TestStation", "capacity": 1.5}]}])",
         "/objects/0/components/0/capacity", "expected an integer, got a number"},
        {"handle to nothing", R"([{"name": "A", "components": [{"type": "TestStation", "drop": "A/Missing"}]}])",
         "/objects/0/components/0/drop", "no object \"A/Missing\" in the scene"},
        {"component handle to the wrong type",
         R"([{"name": "A", "components": [{"type": "TestStation", "next": "B"}]}, {"name": "B"}])",
         "/objects/0/components/0/next", "object \"B\" has no TestStation"},
        {"missing template", R"([{"name": "A", "template": "templates/none.json"}])", "/objects/0/template",
         "missing template templates/none.json"},
        {"missing asset", R"([{"name": "A", "components": [{"type": "TestHolder", "counter": "assets/x.json"}]}])",
         "/objects/0/components/0/counter", "missing asset assets/x.json"},
        {"unknown method",
         R"([{"name": "A", "components": [{"type": "TestStation", "onDone": [{"object": "A", "component": "TestStation", "method": "Jump"}]}]}])",
         "/objects/0/components/0/onDone/0/method", "TestStation has no callable method \"Jump\""},
        {"missing argument",
         R"([{"name": "A", "components": [{"type": "TestStation", "onDone": [{"object": "A", "method": "SetActive"}]}]}])",
         "/objects/0/components/0/onDone/0", "method \"SetActive\" needs an \"arg\""},
        {"unknown enum value", R"([{"name": "A", "components": [{"type": "TestStation", "mood": "Sleepy"}]}])",
         "/objects/0/components/0/mood", "unknown value \"Sleepy\""},
        {"unknown object key", R"([{"name": "A", "colour": 1}])", "/objects/0/colour", "unknown key of an object"},
        {"bad vector", R"([{"name": "A", "position": [1, 2]}])", "/objects/0/position",
         "expected an array of 3 numbers, got an array"},
        {"integer too large", R"([{"name": "A", "components": [{"type": "TestStation", "capacity": 3000000000}]}])",
         "/objects/0/components/0/capacity", "integer out of range"},
        {"huge number for an integer", R"([{"name": "A", "components": [{"type": "TestStation", "capacity": 1e30}]}])",
         "/objects/0/components/0/capacity", "integer out of range"},
        {"number too large for a float",
         R"([{"name": "A", "components": [{"type": "TestStation", "timeToStack": 1e300}]}])",
         "/objects/0/components/0/timeToStack", "number out of range"},
        {"enum number past its names", R"([{"name": "A", "components": [{"type": "TestStation", "mood": 7}]}])",
         "/objects/0/components/0/mood", "no value 7 in this enumeration"},
    };
    for (const auto& c : cases) {
        const auto errors = Load(std::string(R"({"objects": )") + c.objects + "}");
        ASSERT_FALSE(errors.empty()) << c.what;
        bool found = false;
        // Looks for the expected error among those reported, so a fault may cause further errors
        // without failing the case.
        for (const auto& e : errors)
            found = found || (e.place == c.place && e.message == c.message && e.file == "scenes/s.json");
        EXPECT_TRUE(found) << c.what << ": got\n" << JoinErrors(errors);
        EXPECT_TRUE(world.Roots().empty()) << c.what << ": a scene with errors leaves nothing behind";
    }
}

// A fault inside an asset is reported with the asset's own path and a place within that file, not
// only at the scene field that names it.
TEST_F(SceneFilesTest, BrokenJsonAndBrokenAssetsNameTheirFile) {
    dir.Write("assets/bad.json", R"({"type": "TestCounter", "start": "x"})");
    auto errors = Load(R"({"objects": [{"name": "A", "components": [{"type": "TestHolder", "counter": "assets/bad.json"}]}]})");
    bool assetError = false;
    for (auto& e : errors) assetError = assetError || (e.file == "assets/bad.json" && e.place == "/start");
    EXPECT_TRUE(assetError) << JoinErrors(errors);

    errors = Load("{\"objects\": [ {\"name\": }");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].message.find("not valid JSON"), std::string::npos);
    EXPECT_NE(errors[0].message.find("line 1"), std::string::npos) << errors[0].message;
}

TEST_F(SceneFilesTest, CheckSceneLeavesNothingAndLoadSceneListFillsTheList) {
    dir.Write("scenes/a.json", R"({"objects": [{"name": "A"}]})");
    dir.Write("scenes/b.json", R"({"objects": [{"name": "B", "components": [{"type": "Nope"}]}]})");
    dir.Write("scenes.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
    std::vector<LoadError> errors;
    // Succeeds although b.json names an unknown component: filling the list does not build the
    // scenes in it.
    ASSERT_TRUE(LoadSceneList(world, "scenes.json", errors));
    EXPECT_EQ(world.scenes.Count(), 2);
    EXPECT_TRUE(CheckScene(world, "scenes/a.json", errors));
    EXPECT_FALSE(CheckScene(world, "scenes/b.json", errors));
    // The three calls above share one error list, so a size of 1 shows that only the check of
    // b.json added to it.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(world.Roots().empty());
    // Index 0 is a.json, because the list keeps the order of scenes.json.
    world.scenes.LoadScene(0);
    ASSERT_NE(world.FindObject("A"), nullptr);
    EXPECT_TRUE(world.FindObject("A")->ActiveInHierarchy());
}

// A template whose root is a copy of another template stays data: never alive, never destroyed
// with a scene.
TEST_F(SceneFilesTest, TemplateOfATemplateStaysATemplate) {
    dir.Write("templates/box.json", R"({"name": "Box", "components": [{"type": "TestStation"}]})");
    // The chain is box, then bigbox, then object A. The scale is set only in the middle link, so
    // finding 2 on A shows that values pass through both copies.
    dir.Write("templates/bigbox.json", R"({"template": "templates/box.json", "scale": 2})");
    ASSERT_TRUE(Load(R"({"objects": [{"name": "A", "template": "templates/bigbox.json"}]})").empty());
    std::vector<LoadError> errors;
    SceneObject* big = world.Assets().LoadTemplate("templates/bigbox.json", errors);
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->IsTemplate());
    EXPECT_FALSE(big->ActiveInHierarchy());
    ASSERT_EQ(world.Roots().size(), 1u) << "only the scene's own object is a root";
    EXPECT_EQ(world.Roots()[0]->name, "A");
    EXPECT_EQ(world.Roots()[0]->LocalScale(), vec3(2.0f));
}

TEST_F(SceneFilesTest, RunawayNestingIsAnErrorNotACrash) {
    std::string objects = "{\"name\": \"leaf\"}";
    // Each pass wraps the text so far in one more parent, which puts the leaf at level 5001, far
    // beyond the limit of 200.
    for (int i = 0; i < 5000; ++i) objects = "{\"name\": \"n\", \"children\": [" + objects + "]}";
    const auto errors = Load("{\"objects\": [" + objects + "]}");
    // A single error means that the loader gives up at the limit instead of reporting every deeper
    // level.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "objects nested deeper than 200 levels");
    EXPECT_TRUE(world.Roots().empty());
}
