/*
 * Checks that values a component declares with State are handled apart from those it declares with
 * Field. The fixture registers Bin, which declares one field and two pieces of state, and points
 * the world at a temporary folder. The tests dump a live object, load a scene that tries to set
 * state, and copy an object, expecting state to be shown separately, refused and reset in turn.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/data/AssetCache.h"
#include "engine/data/SceneFiles.h"
#include "engine/data/WorldDump.h"
#include "support/TempDir.h"

using namespace engine;
using testing_support::TempDir;

namespace {

// A station with one tuning value and two pieces of runtime state, one of them a list of handles.
struct Bin : Component {
    int capacity = 3;
    bool busy = false;
    std::vector<Ref<SceneObject>> held;
    static void Describe(Fields<Bin>& f) {
        f.Field("capacity", &Bin::capacity);
        f.State("busy", &Bin::busy).State("held", &Bin::held);
    }
};

struct RuntimeStateTest : ::testing::Test {
    TempDir dir;
    World world;

    RuntimeStateTest() {
        TypeRegistry::Instance().Register<Bin>("TestBin");
        world.Assets().SetDataRoot(dir.Path());
        world.log.enabled = false;
    }
};

}  // namespace

TEST_F(RuntimeStateTest, DumpShowsStateApartFromFields) {
    SceneObject& o = world.CreateObject("Bin");
    SceneObject& item = world.CreateObject("Item");
    auto& bin = o.AddComponent<Bin>();
    bin.busy = true;
    bin.held.emplace_back(&item);

    const auto dump = nlohmann::json::parse(DumpObjectJson(o));
    const auto& comp = dump.at(0).at("components").at(0);
    // Comparing the whole object, not just capacity, also proves that busy and held are not listed
    // among the fields.
    EXPECT_EQ(comp.at("fields"), (nlohmann::json{{"capacity", 3}}));
    EXPECT_EQ(comp.at("state").at("busy"), true);
    EXPECT_EQ(comp.at("state").at("held"), nlohmann::json::array({"Item"}));
}

TEST_F(RuntimeStateTest, DataFilesCannotSetStateAndSayWhere) {
    dir.Write("scenes/s.json",
              R"({"objects": [{"name": "Bin", "components": [{"type": "TestBin", "capacity": 4, "busy": true}]}]})");
    std::vector<LoadError> errors;
    EXPECT_FALSE(BuildScene(world, "scenes/s.json", errors));
    // Only busy is refused; capacity beside it is a field and raises nothing.
    ASSERT_EQ(errors.size(), 1u) << JoinErrors(errors);
    EXPECT_EQ(errors[0].place, "/objects/0/components/0/busy");
    EXPECT_NE(errors[0].message.find("runtime state of TestBin"), std::string::npos) << errors[0].message;
}

TEST_F(RuntimeStateTest, CopiesStartWithDefaultState) {
    SceneObject& o = world.CreateObject("Bin");
    auto& bin = o.AddComponent<Bin>();
    bin.capacity = 8;
    bin.busy = true;
    bin.held.emplace_back(&o);

    auto* copy = world.Instantiate(o).GetComponent<Bin>();
    ASSERT_NE(copy, nullptr);
    // The field keeps its changed value, 8 and not the default 3, while both pieces of state
    // return to Bin's initial values.
    EXPECT_EQ(copy->capacity, 8);
    EXPECT_FALSE(copy->busy);
    EXPECT_TRUE(copy->held.empty());
}
