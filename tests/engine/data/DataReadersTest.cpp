// Bad input for the data readers: each case once crashed, aborted or loaded silently.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/EngineTypes.h"
#include "engine/data/JsonText.h"
#include "engine/data/SceneFiles.h"
#include "support/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// A component with one described field for each kind of value these tests feed the scene reader:
// vectors, a rotation, a colour, an integer, object and component handles, a handle list and a
// call list. A case spoils one of them and expects the error at that key. Scene text names the
// type ReaderProbe, the name the fixture registers it under.
struct Probe : Component {
    vec2 size{0.0f};
    vec3 offset{0.0f};
    quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    Color tint{1.0f};
    int capacity = 0;
    Ref<SceneObject> target;
    Ref<Probe> peer;
    std::vector<Ref<SceneObject>> slots;
    CallList onClick;
    // Left out of Describe and written only by Take, so a value other than 0 shows that a call
    // reached this very component.
    float got = 0.0f;

    void Take(float v) { got = v; }
    static void Describe(Fields<Probe>& f) {
        f.Field("size", &Probe::size).Field("offset", &Probe::offset).Field("turn", &Probe::turn);
        f.Field("tint", &Probe::tint).Field("capacity", &Probe::capacity).Field("target", &Probe::target);
        f.Field("peer", &Probe::peer).Field("slots", &Probe::slots).Field("onClick", &Probe::onClick);
        // Registering the method by name is what lets a call list entry in a scene say "method":
        // "Take" and pass a float as "arg".
        f.Method("Take", &Probe::Take);
    }
};

// The smallest asset that can hold a bad number: one vector is enough to check that asset files
// get the same number checks as scenes.
struct ProbeAsset : Asset {
    vec3 offset{0.0f};
    static void Describe(Fields<ProbeAsset>& f) { f.Field("offset", &ProbeAsset::offset); }
};

// Opens depth arrays and closes them all, so the text stays balanced JSON: Nested(3) is "[[[]]]".
// A refusal is therefore about depth or type, not about syntax. depth must not be negative, since
// the cast would turn it into a huge length.
std::string Nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

struct DataReadersTest : ::testing::Test {
    TempDir dir;
    World world;

    // gtest builds a new fixture for each test, so the registrations run again each time while the
    // world and folder start fresh. They must come before the first load, because the files refer
    // to both probe types by their registered names.
    DataReadersTest() {
        RegisterEngineTypes();
        TypeRegistry::Instance().Register<Probe>("ReaderProbe");
        TypeRegistry::Instance().RegisterAsset<ProbeAsset>("ReaderProbeAsset");
        // File names in the tests are relative, such as "scenes/s.json"; with this root they lead
        // to the files that dir.Write creates.
        world.Assets().SetDataRoot(dir.Path());
        world.log.enabled = false;
    }

    // Writes the text as scenes/s.json, replacing the scene of an earlier call, and builds it into
    // the fixture's one world. The result of BuildScene is dropped, so a caller learns of failure
    // from the returned errors or from world.Roots().
    std::vector<LoadError> Load(const std::string& sceneJson) {
        dir.Write("scenes/s.json", sceneJson);
        std::vector<LoadError> errors;
        BuildScene(world, "scenes/s.json", errors);
        return errors;
    }
    // The file and the place must match exactly, but the message only has to contain the part. The
    // place is a slash-separated path of keys and list indices inside the file, and "" stands for
    // the file as a whole. One match is enough, so other errors in the list go unnoticed; tests
    // that care also check the size.
    static bool Has(const std::vector<LoadError>& errors, const std::string& file, const std::string& place,
                    const std::string& part) {
        for (const auto& e : errors)
            if (e.file == file && e.place == place && e.message.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace

// A handle or a call argument holding a deep array was copied whole, recursively, and overflowed
// the stack; the same depth at an ordinary field was refused. Deeper still is refused at parsing.
TEST_F(DataReadersTest, DeepValuesAreRefusedWithoutRecursingOverThem) {
    // Each component text becomes the first component of object A, hence the common start
    // /objects/0/components/0. A depth of 5000 is under the parser's limit, so those texts parse
    // and the reader of that value must refuse them. The last case goes 10 levels past
    // kMaxJsonDepth and stops in the parser, which has no place to give, so its place is empty.
    const struct {
        const char* name;
        std::string component;
        std::string place;
        std::string message;
    } cases[] = {
        {"object handle", R"({"type": "ReaderProbe", "target": )" + Nested(5000) + "}",
         "/objects/0/components/0/target", "expected an object path or null, got an array"},
        {"component handle", R"({"type": "ReaderProbe", "peer": )" + Nested(5000) + "}",
         "/objects/0/components/0/peer", "got an array"},
        {"component handle's object", R"({"type": "ReaderProbe", "peer": {"object": )" + Nested(5000) + "}}",
         "/objects/0/components/0/peer", "expected {\"object\": path, \"component\": type}"},
        {"call argument",
         R"({"type": "ReaderProbe", "onClick": [{"object": "A", "component": "ReaderProbe", "method": "Take", "arg": )" +
             Nested(5000) + "}]}",
         "/objects/0/components/0/onClick/0/arg", "wrong type of argument, got an array"},
        {"a whole call list", R"({"type": "ReaderProbe", "onClick": [)" + Nested(5000) + "]}",
         "/objects/0/components/0/onClick/0", "expected {\"object\""},
        {"past the parser's limit", R"({"type": "ReaderProbe", "target": )" + Nested(kMaxJsonDepth + 10) + "}", "",
         "nested deeper than 16384 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto errors = Load(R"({"objects": [{"name": "A", "components": [)" + c.component + "]}]}");
        EXPECT_TRUE(Has(errors, "scenes/s.json", c.place, c.message)) << JoinErrors(errors);
        // A refused scene must leave no objects behind, which also lets the next case reuse the
        // same world.
        EXPECT_TRUE(world.Roots().empty());
    }
}

// A number beyond a double's range threw out_of_range from every reader, which caught only parse
// errors: the process aborted.
TEST_F(DataReadersTest, NumberOverflowingADoubleIsAnErrorOfItsFile) {
    // The largest double is about 1.8e308, so 1e309, -1e999 and 1e400 are well-formed JSON numbers
    // that no double can hold. Each kind of file gets one, because each is opened through a
    // different call or as a different type.
    dir.Write("templates/t.json", R"({"name": "T", "position": [1e309, 0, 0]})");
    dir.Write("assets/a.json", R"({"type": "ReaderProbeAsset", "offset": [0, -1e999, 0]})");
    dir.Write("anim/g.json", R"({"type": "AnimatorController", "states": [{"name": "Idle", "length": 1e309}]})");
    dir.Write("scenes.json", R"({"scenes": ["scenes/s.json"], "x": 1e400})");
    // The loads run while this table is being filled, so the loop below only inspects their
    // errors. Each row names the file that holds the number: in the second row the scene itself is
    // fine and the blame must fall on the template it uses.
    const struct {
        const char* file;
        std::vector<LoadError> errors;
    } cases[] = {
        {"scenes/s.json", Load(R"({"objects": [{"name": "A", "scale": 1e309}]})")},
        {"templates/t.json", Load(R"({"objects": [{"name": "A", "template": "templates/t.json"}]})")},
        {"assets/a.json", [&] {
             std::vector<LoadError> errors;
             EXPECT_EQ(world.Assets().LoadAsset("assets/a.json", errors), nullptr);
             return errors;
         }()},
        {"anim/g.json", [&] {
             std::vector<LoadError> errors;
             EXPECT_EQ(world.Assets().LoadAsset("anim/g.json", errors), nullptr);
             return errors;
         }()},
        {"scenes.json", [&] {
             // The number sits under the key "x", which has nothing to do with scenes, yet it must
             // still fail the whole list, since the text is parsed before its keys are looked at.
             std::vector<LoadError> errors;
             EXPECT_FALSE(LoadSceneList(world, "scenes.json", errors));
             return errors;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // The place is empty because a file that does not parse has no tree of keys to point into.
        // Both parts are required: the general complaint and the parser's own reason.
        EXPECT_TRUE(Has(c.errors, c.file, "", "not valid JSON")) << JoinErrors(c.errors);
        EXPECT_TRUE(Has(c.errors, c.file, "", "number overflow")) << JoinErrors(c.errors);
    }
}

// A path naming a directory threw std::ios_failure ("Is a directory") out of the parser.
TEST_F(DataReadersTest, DirectoriesWhereFilesBelongAreReported) {
    // create_directories also makes the parent folders. The result is a folder whose name ends
    // like a file's, so the extension gives no hint that it cannot be read.
    std::filesystem::create_directories(dir.File("templates/dir.json"));
    std::filesystem::create_directories(dir.File("assets/dir.json"));
    std::filesystem::create_directories(dir.File("sprites/dir.png"));
    std::filesystem::create_directories(dir.File("scenes"));
    // Expects a scene name to be refused and the error to be booked against the given file. Each
    // call gets its own list, so an error from one name cannot satisfy the check of the next.
    auto check = [&](const std::string& scene, const std::string& file) {
        std::vector<LoadError> errors;
        EXPECT_FALSE(CheckScene(world, scene, errors)) << scene;
        EXPECT_TRUE(Has(errors, file, "", "it is a directory")) << scene << "\n" << JoinErrors(errors);
    };
    // An empty name and "." both lead to the data folder itself, which exists, so a test for
    // existence alone would let them through.
    check("", "");
    check(".", ".");
    check("scenes", "scenes");
    check("templates/dir.json", "templates/dir.json");

    // This list is shared by the three loads below. That works because each check asks for its own
    // file name.
    std::vector<LoadError> errors;
    EXPECT_EQ(world.Assets().LoadTemplate("templates/dir.json", errors), nullptr);
    EXPECT_EQ(world.Assets().LoadAsset("assets/dir.json", errors), nullptr);
    EXPECT_TRUE(Has(errors, "assets/dir.json", "", "it is a directory")) << JoinErrors(errors);
    EXPECT_EQ(world.Assets().LoadAsset("sprites/dir.png", errors), nullptr);
    EXPECT_TRUE(Has(errors, "sprites/dir.png", "", "it is a directory")) << JoinErrors(errors);

    // Emptied so that a failure below prints only what the scene list reported.
    errors.clear();
    EXPECT_FALSE(LoadSceneList(world, "scenes", errors));
    EXPECT_TRUE(Has(errors, "scenes", "", "it is a directory")) << JoinErrors(errors);
    EXPECT_TRUE(world.Roots().empty());
}

// An asset file naming "" for an asset it holds was reported against no file at all: the empty
// name was looked up as the data folder itself. It is the asset file's fault, at that key.
TEST_F(DataReadersTest, AnEmptyAssetNameInAnAssetFileIsAFaultOfThatFile) {
    dir.Write("materials/m.json", R"({"type": "Material", "mainTexture": ""})");
    std::vector<LoadError> errors;
    EXPECT_EQ(world.Assets().LoadAsset("materials/m.json", errors), nullptr);
    EXPECT_TRUE(Has(errors, "materials/m.json", "/mainTexture", "got an empty text")) << JoinErrors(errors);
    // The check above would still pass if a second error with no file came along, so every entry
    // is looked at.
    for (const auto& e : errors) EXPECT_FALSE(e.file.empty()) << e.ToString();
}

// Scene lists refused unknown keys nowhere, and took "" for a scene file.
TEST_F(DataReadersTest, SceneListRefusesUnknownKeysAndEmptyNames) {
    // Two separate faults in one list: a misspelt key holding a harmless empty list, and an empty
    // second entry. Both must be reported from a single load, so the reader may not stop at the
    // first.
    dir.Write("scenes.json", R"({"scenes": ["scenes/a.json", ""], "scenez": []})");
    std::vector<LoadError> errors;
    EXPECT_FALSE(LoadSceneList(world, "scenes.json", errors));
    EXPECT_TRUE(Has(errors, "scenes.json", "/scenez", "unknown key of a scene list")) << JoinErrors(errors);
    EXPECT_TRUE(Has(errors, "scenes.json", "/scenes/1", "got an empty string")) << JoinErrors(errors);
    // The good first entry is not kept either: a list with any fault adds no scenes.
    EXPECT_EQ(world.scenes.Count(), 0);
}

// A NUL in a name cut the printed message short, and opened the file named by its first part.
TEST_F(DataReadersTest, ControlCharactersAreEscapedInMessagesAndNeverCutANameShort) {
    // This is the file that a name cut at the NUL would open. It is a valid empty scene, so
    // CheckScene would then succeed and the test would notice.
    dir.Write("scenes/loa.json", R"({"objects": []})");
    std::vector<LoadError> errors;
    // The length is given because a string built from the bare literal would end at the NUL. It is
    // 10 characters for "scenes/loa", 1 for the NUL and 8 for "der.json".
    const std::string name = std::string("scenes/loa\0der.json", 19);
    EXPECT_FALSE(CheckScene(world, name, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ToString().find('\0'), std::string::npos);
    EXPECT_NE(errors[0].ToString().find("scenes/loa\\u0000der.json: /: cannot open"), std::string::npos)
        << errors[0].ToString();

    errors = Load("{\"objects\": [{\"name\": \"A\", \"bad\\u0000key\\nhere\": 1}]}");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].ToString(), "scenes/s.json: /objects/0/bad\\u0000key\\u000ahere: unknown key of an object");
}

// Numbers beyond float range became infinities in vectors, rotations and colours, where a single
// float was refused; colours took "#-1-1-1" and channels above 1.
TEST_F(DataReadersTest, VectorsColoursAndRotationsAreRangeChecked) {
    // The largest float is about 3.403e38, so 1e39 and -3.5e38 parse as doubles but do not fit a
    // float. For a list the place ends in the index of the bad element: [0, 1e39, 0] fails at /1.
    // Colour channels have the narrower range 0 to 1 and their own message, even for 1e39. The bad
    // hex colours all have six characters after the #, so a check of the length alone would accept
    // them.
    const struct {
        const char* name;
        const char* object;
        const char* place;
        const char* message;
    } cases[] = {
        {"position", R"({"name": "A", "position": [1e300, 0, -1e300]})", "/objects/0/position/0", "number out of range"},
        {"rotation", R"({"name": "A", "rotation": [0, 1e39, 0]})", "/objects/0/rotation/1", "number out of range"},
        {"scale", R"({"name": "A", "scale": [1, 1, 1e39]})", "/objects/0/scale/2", "number out of range"},
        {"vec2", R"({"name": "A", "components": [{"type": "ReaderProbe", "size": [1e39, 1]}]})",
         "/objects/0/components/0/size/0", "number out of range"},
        {"vec3", R"({"name": "A", "components": [{"type": "ReaderProbe", "offset": [0, 0, -3.5e38]}]})",
         "/objects/0/components/0/offset/2", "number out of range"},
        {"euler angles", R"({"name": "A", "components": [{"type": "ReaderProbe", "turn": [1e39, 0, 0]}]})",
         "/objects/0/components/0/turn/0", "number out of range"},
        {"colour channel above 1", R"({"name": "A", "components": [{"type": "ReaderProbe", "tint": [1, 2, 3]}]})",
         "/objects/0/components/0/tint/1", "a colour channel is from 0 to 1, got 2"},
        {"negative colour channel",
         R"({"name": "A", "components": [{"type": "ReaderProbe", "tint": [0, 0, 0, -0.5]}]})",
         "/objects/0/components/0/tint/3", "a colour channel is from 0 to 1"},
        {"infinite colour channel", R"({"name": "A", "components": [{"type": "ReaderProbe", "tint": [1e39, 0, 0]}]})",
         "/objects/0/components/0/tint/0", "a colour channel is from 0 to 1"},
        {"signs in hex", R"({"name": "A", "components": [{"type": "ReaderProbe", "tint": "#-1-1-1"}]})",
         "/objects/0/components/0/tint", "got \"#-1-1-1\""},
        {"letters past f", R"({"name": "A", "components": [{"type": "ReaderProbe", "tint": "#1z2z3z"}]})",
         "/objects/0/components/0/tint", "got \"#1z2z3z\""},
        {"spaces in hex", R"({"name": "A", "components": [{"type": "ReaderProbe", "tint": "# 1 1 1"}]})",
         "/objects/0/components/0/tint", "got \"# 1 1 1\""},
        {"hex prefix", R"({"name": "A", "components": [{"type": "ReaderProbe", "tint": "#0x1234"}]})",
         "/objects/0/components/0/tint", "got \"#0x1234\""},
        {"float argument",
         R"({"name": "A", "components": [{"type": "ReaderProbe", "onClick": [{"object": "A", "component": "ReaderProbe", "method": "Take", "arg": 1e39}]}]})",
         "/objects/0/components/0/onClick/0/arg", "wrong type of argument"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto errors = Load(std::string(R"({"objects": [)") + c.object + "]}");
        EXPECT_TRUE(Has(errors, "scenes/s.json", c.place, c.message)) << JoinErrors(errors);
        // One bad element refuses the whole scene, not just the field that holds it.
        EXPECT_TRUE(world.Roots().empty());
    }

    // The same check through an asset file, where the place starts at the asset's own top level
    // and so is just /offset/1.
    dir.Write("assets/far.json", R"({"type": "ReaderProbeAsset", "offset": [0, 1e39, 0]})");
    std::vector<LoadError> errors;
    EXPECT_EQ(world.Assets().LoadAsset("assets/far.json", errors), nullptr);
    EXPECT_TRUE(Has(errors, "assets/far.json", "/offset/1", "number out of range")) << JoinErrors(errors);

    // What is in range still loads, the largest float and both ends of a channel included.
    const auto fine = Load(R"({"objects": [{"name": "A", "position": [3.4e38, 0, -3.4e38], "components": [
        {"type": "ReaderProbe", "size": [2, 3], "tint": [0, 1, 0.5], "offset": [1, 2, 3]},
        {"type": "ReaderProbe", "tint": "#Ff00aA80"}]}]})");
    // Stops the test here on failure, since the lines below use object A without checking that it
    // was found.
    ASSERT_TRUE(fine.empty()) << JoinErrors(fine);
    std::vector<Probe*> probes;
    world.FindObject("A")->GetComponents(probes);
    ASSERT_EQ(probes.size(), 2u);
    // Three channels were given, and the fourth is filled in as 1.
    EXPECT_EQ(probes[0]->tint, Color(0.0f, 1.0f, 0.5f, 1.0f));
    EXPECT_EQ(probes[0]->size, vec2(2.0f, 3.0f));
    // The digits are read in pairs and in either case: in "#Ff00aA80" the third pair, aA, is 170,
    // so the third channel is 170/255, about 0.667. Division makes it inexact, hence the
    // tolerance.
    EXPECT_NEAR(probes[1]->tint.z, 170.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(world.FindObject("A")->LocalPosition().x, 3.4e38f);
}

// The loader applied the template-override merge everywhere: two siblings of one name became one
// object, two components of one type became one, and a handle list read twice into one component
// left pending handles pointing into freed storage.
TEST_F(DataReadersTest, SiblingsOfOneNameAndComponentsOfOneTypeAreKept) {
    // The two Cubes differ only in position and the two probes in capacity, so a merge of either
    // pair would show. The first probe has one slot and the second eight: reading both lists into
    // one component would make its vector grow and move its handles.
    const auto errors = Load(R"({"objects": [{"name": "B"}, {"name": "Row", "children": [
        {"name": "Cube", "position": [0, 0, 0]}, {"name": "Cube", "position": [2, 0, 0]}],
        "components": [
        {"type": "ReaderProbe", "capacity": 1, "slots": ["B"]},
        {"type": "ReaderProbe", "capacity": 2, "slots": ["B", "B", "B", "B", "B", "B", "B", "Row/Cube"],
         "peer": "Row",
         "onClick": [{"object": "Row", "component": "ReaderProbe", "method": "Take", "arg": 2.5}]}]}]})");
    ASSERT_TRUE(errors.empty()) << JoinErrors(errors);
    SceneObject* row = world.FindObject("Row");
    // Fatal on a mismatch, because the next lines fetch both children by index.
    ASSERT_EQ(row->ChildCount(), 2);
    EXPECT_EQ(row->GetChild(0)->LocalPosition(), vec3(0.0f));
    EXPECT_EQ(row->GetChild(1)->LocalPosition(), vec3(2.0f, 0.0f, 0.0f));
    std::vector<Probe*> probes;
    row->GetComponents(probes);
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0]->capacity, 1);
    EXPECT_EQ(probes[1]->capacity, 2);
    ASSERT_EQ(probes[0]->slots.size(), 1u);
    ASSERT_EQ(probes[1]->slots.size(), 8u);
    EXPECT_EQ(probes[0]->slots[0].Get(), world.FindObject("B"));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(probes[1]->slots[static_cast<std::size_t>(i)].Get(), world.FindObject("B"));
    // Both children match the path "Row/Cube"; the handle goes to the first, at position 0.
    EXPECT_EQ(probes[1]->slots[7].Get(), row->GetChild(0));
    EXPECT_EQ(probes[1]->peer.Get(), probes[0]) << "a component handle names the first of its type";
    // The call is stored on the second probe but names only the object Row and the type, so Take
    // must run on the first. 2.5 is exact in a float, so it can be compared with ==.
    probes[1]->onClick.Invoke();
    EXPECT_EQ(probes[0]->got, 2.5f) << "and so does a call";
    EXPECT_EQ(probes[1]->got, 0.0f);
}

// In a template copy, a child or component entry that matches something the template made changes
// it in place, and an unmatched child is added. Each component of the template can be overridden
// once. The two scenes here differ only in a second ReaderProbe entry, which makes the first one
// fail.
TEST_F(DataReadersTest, OnlyATemplateCopyOverridesWhatItsTemplateMade) {
    dir.Write("templates/row.json", R"({"name": "Row", "children": [{"name": "Cube"}, {"name": "Lid"}],
        "components": [{"type": "ReaderProbe", "capacity": 1, "slots": ["./Cube"]}]})");
    const auto errors = Load(R"({"objects": [{"name": "R", "template": "templates/row.json",
        "children": [{"name": "Cube", "position": [0, 5, 0], "children": [{"name": "In"}, {"name": "In"}]},
                     {"name": "Extra"}],
        "components": [{"type": "ReaderProbe", "capacity": 7, "slots": ["R/Lid", "R/Lid", "R/Cube/In"]},
                       {"type": "ReaderProbe", "capacity": 8}]}]})");
    ASSERT_FALSE(errors.empty());
    EXPECT_TRUE(Has(errors, "scenes/s.json", "/objects/0/components/1/type",
                    "the template's ReaderProbe component is overridden a second time"))
        << JoinErrors(errors);
    // Exactly one error, so the other overrides in the same scene, including the repeated slots
    // and the two children named In, are accepted.
    ASSERT_EQ(errors.size(), 1u) << JoinErrors(errors);

    const auto good = Load(R"({"objects": [{"name": "R", "template": "templates/row.json",
        "children": [{"name": "Cube", "position": [0, 5, 0], "children": [{"name": "In"}, {"name": "In"}]},
                     {"name": "Extra"}],
        "components": [{"type": "ReaderProbe", "capacity": 7, "slots": ["R/Lid", "R/Lid", "R/Cube/In"]}]}]})");
    ASSERT_TRUE(good.empty()) << JoinErrors(good);
    SceneObject* r = world.FindObject("R");
    ASSERT_EQ(r->ChildCount(), 3) << "Cube overridden, Lid kept, Extra added";
    // The template's children keep their order and new ones follow, so Cube is 0, Lid is 1 and
    // Extra is 2.
    SceneObject* cube = r->GetChild(0);
    EXPECT_EQ(cube->name, "Cube");
    EXPECT_EQ(cube->LocalPosition(), vec3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(cube->ChildCount(), 2) << "below the override, new children are all kept";
    std::vector<Probe*> probes;
    r->GetComponents(probes);
    // One probe, not two: the entry in the scene was applied to the component the template had
    // made.
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0]->capacity, 7);
    // An overriding list replaces the template's: three slots as written, not four with "./Cube"
    // still in front. The repeated "R/Lid" is kept as well.
    ASSERT_EQ(probes[0]->slots.size(), 3u);
    EXPECT_EQ(probes[0]->slots[0].Get(), r->GetChild(1));
    // This handle leads to an object that exists only because of the override, the first of the
    // two named In.
    EXPECT_EQ(probes[0]->slots[2].Get(), cube->GetChild(0));

    // A template with two children of one name cannot be overridden by that name.
    dir.Write("templates/twins.json", R"({"name": "Twins", "children": [{"name": "Kid"}, {"name": "Kid"}]})");
    // With two children called Kid the loader cannot tell which one the override means, so it
    // refuses at the name and says how many there are.
    const auto twins =
        Load(R"({"objects": [{"name": "T", "template": "templates/twins.json", "children": [{"name": "Kid", "position": [1, 1, 1]}]}]})");
    EXPECT_TRUE(Has(twins, "scenes/s.json", "/objects/0/children/0/name", "the template has 2 children named \"Kid\""))
        << JoinErrors(twins);
}

// A repeat's step added integers unchecked: a large delta overflowed (undefined behaviour), and an
// unsigned value past a signed 64-bit one wrapped to a negative number.
TEST_F(DataReadersTest, ARepeatStepBeyondTheIntegersIsAnError) {
    // A signed 64-bit integer ends at 9223372036854775807, so 5 plus that delta is too large, and
    // -5 minus it falls below the lowest value, -9223372036854775808. 18446744073709551615 fits
    // only an unsigned integer, so even a step of 1 is refused. In the list, 0 + 1 is fine and 5 +
    // 9223372036854775807 is not.
    const struct {
        const char* name;
        const char* value;
        const char* delta;
    } cases[] = {
        {"a delta that overflows", "5", "9223372036854775807"},
        {"a delta that underflows", "-5", "-9223372036854775807"},
        {"a value no signed integer holds", "18446744073709551615", "1"},
        {"in a list", "[0, 5]", "[1, 9223372036854775807]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto stepped = Load(std::string(R"({"objects": [{"repeat": 3, "each": {"name": "A", "n": )") + c.value +
                                  R"(}, "step": {"n": )" + c.delta + "}}]}");
        // The blame goes to the step, not to the value in "each". For the list case too the place
        // stops at the key n, with no index of the element.
        EXPECT_TRUE(Has(stepped, "scenes/s.json", "/objects/0/step/n", "beyond the range of an integer"))
            << JoinErrors(stepped);
        EXPECT_TRUE(world.Roots().empty());
    }
}

// Each repeat is bounded, but a repeat in a repeat multiplies: three levels of 1000 made a billion
// objects and ran out of memory. The values the repeats of one file make are bounded together.
TEST_F(DataReadersTest, NestedRepeatsAreBoundedTogether) {
    // Every single repeat asks for only 1000 copies; it is the product, 1000 x 1000 x 1000, that
    // must be stopped before it is built.
    const std::string inner = R"({"repeat": 1000, "each": {"name": "C"}})";
    const std::string middle = R"({"repeat": 1000, "each": {"name": "B", "children": [)" + inner + "]}}";
    const auto errors = Load(R"({"objects": [{"repeat": 1000, "each": {"name": "A", "children": [)" + middle + "]}}]}");
    // The expected place is the innermost repeat as it is written in the file, with no copy
    // number. The printed errors are cut to 2000 characters to keep a failure readable.
    EXPECT_TRUE(Has(errors, "scenes/s.json", "/objects/0/each/children/0/each/children/0",
                    "the repeats of this file would make more than 100000 values"))
        << JoinErrors(errors).substr(0, 2000);
    EXPECT_TRUE(world.Roots().empty());

    // As many as a large hall needs still build.
    const auto fine = Load(R"({"objects": [{"repeat": 40, "each": {"name": "Row${i}", "children": [{"repeat": 40, "each": {"name": "Spot${i}", "position": [0, 0, 0]}}]}}]})");
    // 40 rows of 40 spots come to 1600 inner objects, so the shared bound leaves ordinary nested
    // repeats alone.
    EXPECT_TRUE(fine.empty()) << JoinErrors(fine);
    // Only the rows are roots; the spots are their children and are not counted here.
    EXPECT_EQ(world.Roots().size(), 40u);
}
