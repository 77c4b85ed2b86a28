// Template parameters ("parameters" and "with") and repeats in scene and template files: what they
// build, and every misuse reported at the file's own place.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/SceneFiles.h"
#include "support/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// Target of the values in the JSON below. An integer, a float and a text field can take the same
// parameter, which shows how one value fits different field types; the handle and the list of
// handles show how object paths resolve.
struct Sign : Component {
    int price = 0;
    float size = 0.0f;
    std::string text;
    vec3 offset{0.0f};
    Ref<SceneObject> target;
    std::vector<Ref<SceneObject>> spots;
    // The strings are the keys that the JSON components use, so renaming one here breaks the files
    // written by these tests.
    static void Describe(Fields<Sign>& f) {
        f.Field("price", &Sign::price).Field("size", &Sign::size).Field("text", &Sign::text);
        f.Field("offset", &Sign::offset).Field("target", &Sign::target).Field("spots", &Sign::spots);
    }
};

// Each test gets its own directory and world. Members are destroyed in reverse order, so the world
// goes before the directory its assets were read from.
struct DataExpansionTest : ::testing::Test {
    TempDir dir;
    World world;

    DataExpansionTest() {
        // The fixture is built anew for each test while the registry is reached through
        // Instance(), so this registration repeats with the same type and name.
        TypeRegistry::Instance().Register<Sign>("TestSign");
        // Must come before the first load: paths such as "templates/zone.json" are looked up under
        // this root.
        world.Assets().SetDataRoot(dir.Path());
        world.log.enabled = false;
        // A zone whose price stands in three places, one of them inside a text.
        dir.Write("templates/zone.json", R"({"name": "Zone", "parameters": {"price": 25, "title": "ZONE"},
            "components": [{"type": "TestSign", "price": "${price}", "size": "${price}",
                            "text": "${title}: ${price}", "target": "./Pad"}],
            "children": [{"name": "Pad", "components": [{"type": "TestSign", "text": "${price}"}]}]})");
    }

    // Each call overwrites the same scenes/s.json, which is why expected places in a scene name
    // that file. The returned list is the only sign of failure the caller gets, so an empty list
    // has to be checked before the objects are used.
    std::vector<LoadError> Load(const std::string& sceneJson) {
        dir.Write("scenes/s.json", sceneJson);
        std::vector<LoadError> errors;
        BuildScene(world, "scenes/s.json", errors);
        return errors;
    }
    // Takes nested paths such as "Dear/Pad". Null means either that the object is missing or that
    // it has no Sign, so tests assert on the result before they read through it.
    Sign* SignOf(const std::string& path) {
        SceneObject* o = world.FindObject(path);
        return o ? o->GetComponent<Sign>() : nullptr;
    }
};

}  // namespace

TEST_F(DataExpansionTest, ParametersAndRepeatsBuildWhatTheySay) {
    // The repeat makes three copies with i = 4, 5 and 6. Its step is multiplied by the copy's
    // position in the run, not by i, so Spot4 stays at z = 10, Spot5 is at 12.5 and Spot6 at 15.
    // In Desk's list, "from" stands after "each" and still applies: i = 5 and 6 give Spot5 and
    // Spot6, followed by the plain path "Cheap".
    const auto errors = Load(R"({"objects": [
      {"name": "Cheap", "template": "templates/zone.json"},
      {"name": "Dear", "template": "templates/zone.json", "with": {"price": 700, "title": "RAIL"}},
      {"repeat": 3, "from": 4, "step": {"position": [0, 0, 2.5]},
       "each": {"name": "Spot${i}", "position": [1, 0, 10], "template": "templates/zone.json",
                "with": {"price": "${i}"}}},
      {"name": "Desk", "components": [{"type": "TestSign", "text": "after the repeat",
                                       "spots": [{"repeat": 2, "each": "Spot${i}", "from": 5}, "Cheap"]}]}
    ]})");
    // Stops here on a failed load, since the checks below read through the objects it should have
    // built.
    ASSERT_TRUE(errors.empty()) << JoinErrors(errors);

    ASSERT_NE(SignOf("Cheap"), nullptr);
    EXPECT_EQ(SignOf("Cheap")->price, 25) << "a copy without \"with\" takes the defaults";
    EXPECT_EQ(SignOf("Cheap")->text, "ZONE: 25");
    ASSERT_NE(SignOf("Dear"), nullptr);
    EXPECT_EQ(SignOf("Dear")->price, 700) << "a whole \"${price}\" keeps the value's type";
    // The integer 700 that fills the int price also fills this float field from the same
    // parameter.
    EXPECT_FLOAT_EQ(SignOf("Dear")->size, 700.0f);
    EXPECT_EQ(SignOf("Dear")->text, "RAIL: 700") << "inside a text the value is spliced in";
    EXPECT_EQ(SignOf("Dear")->target.Get(), world.FindObject("Dear/Pad")) << "template handles still point into the copy";
    // Values given to the entry reach the template's children too, not just its root.
    ASSERT_NE(SignOf("Dear/Pad"), nullptr);
    EXPECT_EQ(SignOf("Dear/Pad")->text, "700") << "a number put in whole where a field takes text is its text";

    for (int i = 4; i < 7; ++i) {
        const std::string name = "Spot" + std::to_string(i);
        ASSERT_NE(SignOf(name), nullptr) << name;
        EXPECT_EQ(SignOf(name)->price, i);
        // i - 4 recovers the copy's position in the run: for i = 6 that is 2, so z = 10 + 2.5 * 2
        // = 15.
        EXPECT_EQ(world.FindObject(name)->LocalPosition(), vec3(1.0f, 0.0f, 10.0f + 2.5f * static_cast<float>(i - 4)));
    }
    // The neighbours on both sides of 4 to 6 must be missing, which catches a run that starts
    // early or makes one copy too many.
    EXPECT_EQ(world.FindObject("Spot3"), nullptr);
    EXPECT_EQ(world.FindObject("Spot7"), nullptr);
    // Cheap, Dear, Spot4, Spot5, Spot6 and Desk. The Pads are children and do not count, and Desk,
    // written fourth in the file, comes to index 5 because the repeat took three places.
    ASSERT_EQ(world.Roots().size(), 6u);
    EXPECT_EQ(world.Roots()[5]->name, "Desk") << "entries after a repeat keep their order";

    const auto& spots = SignOf("Desk")->spots;
    ASSERT_EQ(spots.size(), 3u) << "a repeat in a list field makes its elements too";
    EXPECT_EQ(spots[0].Get(), world.FindObject("Spot5"));
    EXPECT_EQ(spots[1].Get(), world.FindObject("Spot6"));
    EXPECT_EQ(spots[2].Get(), world.FindObject("Cheap"));

    // One tree per set of values: the same values share it, other values get their own.
    std::vector<LoadError> more;
    // A use holds the values as JSON text, then the file and place that gave them. These are the
    // values that the Dear entry passes.
    const TemplateUse rail{R"({"price":700,"title":"RAIL"})", "scenes/s.json", "/objects/1/with"};
    const TemplateUse other{R"({"price":1})", "scenes/s.json", "/x"};
    SceneObject* railZone = world.Assets().LoadTemplate("templates/zone.json", more, &rail);
    EXPECT_EQ(world.Assets().LoadTemplate("templates/zone.json", more, &rail), railZone);
    EXPECT_NE(world.Assets().LoadTemplate("templates/zone.json", more, &other), railZone);
    // Without a use the template is built from its defaults, 25 and "ZONE", so this is a different
    // tree as well.
    EXPECT_NE(world.Assets().LoadTemplate("templates/zone.json", more), railZone);
    EXPECT_TRUE(more.empty()) << JoinErrors(more);
}

TEST_F(DataExpansionTest, ATemplateForwardsItsParametersToTheTemplateItIsMadeFrom) {
    // "${price}" inside "with" means this template's own parameter, not the one of the same name
    // in zone.json. For A the default 450 is handed on in place of zone's 25; for B the entry's
    // 700 replaces 450 first and is then handed on. The title is fixed here, so both read "RAIL".
    dir.Write("templates/rail_zone.json", R"({"name": "RailZone", "template": "templates/zone.json",
        "parameters": {"price": 450}, "with": {"price": "${price}", "title": "RAIL"}})");
    ASSERT_TRUE(Load(R"({"objects": [
      {"name": "A", "template": "templates/rail_zone.json"},
      {"name": "B", "template": "templates/rail_zone.json", "with": {"price": 700}}]})")
                    .empty());
    EXPECT_EQ(SignOf("A")->text, "RAIL: 450");
    EXPECT_EQ(SignOf("B")->text, "RAIL: 700");
    // The number is still an integer after passing through two templates, or the int field would
    // have refused it.
    EXPECT_EQ(SignOf("B")->price, 700);
}

// One faulty scene and the single error expected from it. "what" only labels a failing case,
// "objects" is the scene's whole array, and file, place and message must match exactly.
struct MisuseCase {
    const char* what;
    const char* objects;
    const char* file;
    const char* place;
    const char* message;
};

TEST_F(DataExpansionTest, EveryMisuseIsReportedAtTheFilesOwnPlace) {
    // Declares "price" but uses "prise", so the fault lies in the template whatever the scene
    // passes.
    dir.Write("templates/typo.json", R"({"name": "Typo", "parameters": {"price": 1},
        "components": [{"type": "TestSign", "price": "${prise}"}]})");
    dir.Write("templates/plain.json", R"({"name": "Plain"})");
    // Declares a parameter called "i", the name a repeat uses for its index.
    dir.Write("templates/index.json", R"({"name": "Index", "parameters": {"i": 1}})");
    // A list that a parameter gives whole: a fault inside it has no place of its own in the file.
    dir.Write("templates/spots.json", R"({"name": "Spots", "parameters": {"spots": [5]},
        "components": [{"type": "TestSign", "spots": "${spots}"}]})");
    // Places follow the file as written, before repeats expand. After a repeat of three copies, a
    // bad second entry is still /objects/1, not /objects/3. A fault inside a copy is placed under
    // "each", and the message names the index, outermost first: "i = 0, i = 3" is the first outer
    // copy and the first inner one, whose run starts at 3. When a scene's value does not fit a
    // template's field, the error is placed in the template and the message adds where the value
    // was given.
    const MisuseCase cases[] = {
        {"a parameter the template does not declare", R"([{"name": "A", "template": "templates/typo.json"}])",
         "templates/typo.json", "/components/0/price", "no parameter \"prise\" (the parameters here: price)"},
        {"a value for a parameter the template lacks",
         R"([{"name": "A", "template": "templates/zone.json", "with": {"prise": 1}}])", "scenes/s.json",
         "/objects/0/with/prise", "templates/zone.json has no parameter \"prise\" (it takes price, title)"},
        {"values for a template without parameters",
         R"([{"name": "A", "template": "templates/plain.json", "with": {"price": 1}}])", "scenes/s.json",
         "/objects/0/with/price", "templates/plain.json has no parameter \"price\" (it takes none)"},
        {"a value of the wrong type, given by the entry",
         R"([{"name": "A", "template": "templates/zone.json", "with": {"price": "cheap"}}])", "templates/zone.json",
         "/components/0/price",
         "expected an integer, got a string (built with the parameters at scenes/s.json: /objects/0/with)"},
        {"a number for a text, not from a parameter", R"([{"name": "A", "components": [{"type": "TestSign", "text": 5}]}])",
         "scenes/s.json", "/objects/0/components/0/text", "expected a string, got an integer"},
        {"\"with\" without a template", R"([{"name": "A", "with": {"price": 1}}])", "scenes/s.json",
         "/objects/0/with", "\"with\" gives the parameters of a \"template\", and this object names none"},
        {"\"with\" that is not an object", R"([{"name": "A", "template": "templates/zone.json", "with": [1]}])",
         "scenes/s.json", "/objects/0/with", "expected an object of parameter values, got an array"},
        {"a parameter in a scene, outside any repeat", R"([{"name": "${name}"}])", "scenes/s.json", "/objects/0/name",
         "no parameter \"name\" (none is given here)"},
        {"an unclosed ${", R"([{"name": "Spot${i"}])", "scenes/s.json", "/objects/0/name",
         "a \"${\" without its closing \"}\""},
        {"a list spliced into a text",
         R"([{"name": "A", "template": "templates/zone.json", "with": {"title": [1, 2]}}])", "templates/zone.json",
         "/components/0/text",
         "parameter \"title\" is an array; only a string, a number or a boolean can stand inside a text"},
        {"a parameter named like a repeat's index", R"([{"name": "A", "template": "templates/index.json"}])",
         "templates/index.json", "/parameters/i", "\"i\" is the index of a repeat's copy; name the parameter otherwise"},
        {"a repeat count that is not a count", R"([{"repeat": "six", "each": {"name": "A"}}])", "scenes/s.json",
         "/objects/0/repeat", "expected an integer from 0 to 1000, got a string"},
        {"a runaway repeat count", R"([{"repeat": 1000000, "each": {"name": "A"}}])", "scenes/s.json",
         "/objects/0/repeat", "expected an integer from 0 to 1000, got 1000000"},
        {"a repeat without its value", R"([{"repeat": 2}])", "scenes/s.json", "/objects/0",
         "a repeat needs the \"each\" value that it copies"},
        {"an unknown key of a repeat", R"([{"repeat": 2, "each": {"name": "A"}, "times": 3}])", "scenes/s.json",
         "/objects/0/times", "unknown key of a repeat (it takes \"repeat\", \"each\", \"from\" and \"step\")"},
        {"a step for a key the copies lack", R"([{"repeat": 2, "each": {"name": "A"}, "step": {"position": [1, 0, 0]}}])",
         "scenes/s.json", "/objects/0/step/position", "each copy needs a \"position\" for the step to add to"},
        {"a step of another shape",
         R"([{"repeat": 2, "each": {"name": "A", "position": [0, 0, 0]}, "step": {"position": [1, 0]}}])",
         "scenes/s.json", "/objects/0/step/position",
         "expected a number, or a list of numbers as long as the copy's \"position\""},
        {"an error inside a copy", R"([{"name": "B"}, {"repeat": 3, "each": {"name": "A${i}", "colour": 1}}])",
         "scenes/s.json", "/objects/1/each/colour", "unknown key of an object (in the copy with i = 0)"},
        {"an error after a repeat",
         R"([{"repeat": 3, "each": {"name": "A${i}"}}, {"name": "B", "components": [{"type": "Nope"}]}])",
         "scenes/s.json", "/objects/1/components/0/type", "unknown component type \"Nope\""},
        {"a fault inside a list a parameter's default gives whole", R"([{"name": "A", "template": "templates/spots.json"}])",
         "templates/spots.json", "/components/0/spots", "expected an object path or null, got an integer (in the value of parameter \"spots\")"},
        {"a fault inside a list the entry gives whole",
         R"([{"name": "A", "template": "templates/spots.json", "with": {"spots": ["./Pad", 7]}}])",
         "templates/spots.json", "/components/0/spots",
         "expected an object path or null, got an integer (in the value of parameter \"spots\") (built with the parameters at scenes/s.json: /objects/0/with)"},
        {"a fault inside a list given whole in a copy",
         R"([{"repeat": 2, "each": {"name": "A${i}", "template": "templates/spots.json", "with": {"spots": [8]}}}])",
         "templates/spots.json", "/components/0/spots",
         "expected an object path or null, got an integer (in the value of parameter \"spots\") (built with the parameters at scenes/s.json: /objects/0/each/with)"},
        {"an error inside a nested copy",
         R"([{"repeat": 2, "each": {"name": "A${i}", "children": [{"repeat": 2, "from": 3, "each": {"name": "C", "tag": 5}}]}}])",
         "scenes/s.json", "/objects/0/each/children/0/each/tag",
         "expected a string, got an integer (in the copy with i = 0, i = 3)"},
    };
    // The cases share one world and its asset cache, so a template may already have been loaded by
    // an earlier case, with the same values or with others.
    for (const auto& c : cases) {
        const auto errors = Load(std::string(R"({"objects": )") + c.objects + "}");
        // Ends the whole test, not just this case, so the cases after it go unchecked until it
        // reports something.
        ASSERT_FALSE(errors.empty()) << c.what;
        int found = 0;
        // Each comparison adds 0 or 1. Further errors are allowed, but the expected one must come
        // exactly once, even where a repeat makes two copies from the same faulty template and the
        // message names no index.
        for (const auto& e : errors) found += e.place == c.place && e.message == c.message && e.file == c.file;
        EXPECT_EQ(found, 1) << c.what << ": got\n" << JoinErrors(errors);
        // The check covers entries that were valid themselves, such as "B" standing before a
        // faulty repeat: one error keeps the whole scene out. It also ensures that the next case
        // starts with no roots left over.
        EXPECT_TRUE(world.Roots().empty()) << c.what << ": a scene with errors leaves nothing behind";
    }
}
