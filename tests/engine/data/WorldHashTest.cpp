/*
 * Two worlds are built by the same steps, one of them is changed, and their hashes are compared.
 * The full hash must ignore memory addresses yet notice every listed change to fields, runtime
 * state, handles, transforms, names and hierarchy. The visible hash must also ignore what is
 * switched off, apart from names and flags, and tiny float differences. Both parameterised suites
 * take their changes as named functions that receive the world and pointers to its parts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/data/WorldHash.h"

using namespace engine;

namespace {

// A plain record, not a component, so that the hash has to go down into a field that has fields of
// its own.
struct Slot {
    int count = 0;
    float weight = 0.0f;
    static void Describe(Fields<Slot>& f) { f.Field("count", &Slot::count).Field("weight", &Slot::weight); }
};

// A station with tuning values, runtime state and handles, enough to reach every kind of value.
struct Depot : Component {
    int capacity = 3;
    float speed = 1.5f;
    std::string label = "depot";
    vec3 offset{0.0f, 1.0f, 0.0f};
    bool busy = false;
    std::vector<Ref<SceneObject>> held;
    Ref<SceneObject> target;
    Ref<Depot> next;
    Slot slot;
    static void Describe(Fields<Depot>& f) {
        f.Field("capacity", &Depot::capacity)
            .Field("speed", &Depot::speed)
            .Field("label", &Depot::label)
            .Field("offset", &Depot::offset)
            .Field("target", &Depot::target)
            .Field("next", &Depot::next)
            .Field("slot", &Depot::slot);
        // Runtime values are declared with State instead of Field, and the hash has to cover both:
        // the cases below change busy and held as well as tuning values.
        f.State("busy", &Depot::busy).State("held", &Depot::held);
    }
};

// Raw pointers into one built world, valid only as long as that world and the objects live. The
// two depots are component pointers; their objects are reached through Owner().
struct Parts {
    SceneObject* hall;
    SceneObject* depotObject;
    Depot* depot;
    Depot* other;
    SceneObject* itemA;
    SceneObject* itemB;
};

// The same small factory each time: a hall with two depots and two items, one held.
// `noise` allocates and frees unrelated objects in between, so that every address differs.
Parts Build(World& world, bool noise = false) {
    std::vector<SceneObject*> junk;
    auto makeNoise = [&] {
        if (!noise) return;
        // Five objects per call and three calls, so a noisy build makes fifteen extra objects.
        for (int i = 0; i < 5; ++i) junk.push_back(&world.CreateObject("Junk" + std::to_string(i)));
    };
    makeNoise();
    Parts p{};
    p.hall = &world.CreateObject("Hall");
    makeNoise();
    // B is created before A on purpose, so creation order and final child order differ.
    p.itemB = &world.CreateObject("ItemB", p.hall);
    p.itemA = &world.CreateObject("ItemA", p.hall);
    makeNoise();
    p.depotObject = &world.CreateObject("Depot", p.hall);
    p.depot = &p.depotObject->AddComponent<Depot>();
    p.other = &world.CreateObject("Other", p.hall).AddComponent<Depot>();
    // Children in the same order whatever the allocation order: A before B.
    p.itemB->SetParent(nullptr);
    // Detaching and attaching again moves B to the end, which leaves the children as ItemA, Depot,
    // Other, ItemB.
    p.itemB->SetParent(p.hall);
    p.depot->held.emplace_back(p.itemA);
    p.depot->target = Ref<SceneObject>(p.itemB);
    p.depot->next = Ref<Depot>(p.other);
    // The extra objects are gone before any hash is taken, so both kinds of build hold the same
    // objects. The step that follows runs in both, which keeps their frame counts equal.
    for (auto* j : junk) world.Destroy(*j);
    world.Step(1.0f / 60.0f);
    return p;
}

struct WorldHashTest : ::testing::Test {
    WorldHashTest() { TypeRegistry::Instance().Register<Depot>("TestDepot"); }
};

}  // namespace

TEST_F(WorldHashTest, TheSameWorldBuiltTwiceHashesAlikeWhateverWasAllocatedBetween) {
    World quiet;
    World noisy;
    Build(quiet, false);
    Build(noisy, true);
    EXPECT_EQ(HashWorld(quiet), HashWorld(noisy));
    // A 64-bit hash is written as 16 hex digits with leading zeros kept, as the 0 at the front of
    // the next example shows.
    EXPECT_EQ(HashText(HashWorld(quiet)).size(), 16u);
    EXPECT_EQ(HashText(0x0123456789abcdefull), "0123456789abcdef");
}

// One named edit to a freshly built world. It also receives the world itself, for edits that
// create objects.
struct Change {
    const char* name;
    std::function<void(World&, Parts&)> apply;
};

// GoogleTest finds this overload through the namespace of Change, so it must stay beside the type.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class WorldHashChange : public WorldHashTest, public ::testing::WithParamInterface<Change> {};

// Both worlds come from the same build, so whatever differs between the hashes is due to the one
// edit.
TEST_P(WorldHashChange, OneChangeAnywhereChangesTheHash) {
    World before;
    World after;
    Build(before);
    Parts p = Build(after);
    GetParam().apply(after, p);
    EXPECT_NE(HashWorld(before), HashWorld(after));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorldHashChange,
    ::testing::Values(
        Change{"TuningInt", [](World&, Parts& p) { p.depot->capacity = 4; }},
        Change{"TuningFloatByOneBit",
               [](World&, Parts& p) { p.depot->speed = std::nextafter(p.depot->speed, 2.0f); }},
        Change{"NegativeZero", [](World&, Parts& p) { p.depot->offset.x = -0.0f; }},
        Change{"Text", [](World&, Parts& p) { p.depot->label = "depoT"; }},
        Change{"RuntimeState", [](World&, Parts& p) { p.depot->busy = true; }},
        Change{"ListGrows", [](World&, Parts& p) { p.depot->held.emplace_back(p.itemB); }},
        Change{"ListElementNamesAnotherObject", [](World&, Parts& p) { p.depot->held[0] = Ref<SceneObject>(p.itemB); }},
        Change{"HandleCleared", [](World&, Parts& p) { p.depot->target = Ref<SceneObject>(); }},
        Change{"ComponentHandle", [](World&, Parts& p) { p.depot->next = Ref<Depot>(p.depot); }},
        Change{"RecordField", [](World&, Parts& p) { p.depot->slot.count = 1; }},
        Change{"ObjectInactive", [](World&, Parts& p) { p.itemA->SetActive(false); }},
        Change{"ComponentDisabled", [](World&, Parts& p) { p.other->SetEnabled(false); }},
        Change{"Moved", [](World&, Parts& p) { p.itemA->SetLocalPosition(vec3(0.0f, 0.0f, 0.001f)); }},
        Change{"Scaled", [](World&, Parts& p) { p.itemA->SetLocalScale(vec3(1.0f, 2.0f, 1.0f)); }},
        Change{"Turned", [](World&, Parts& p) { p.itemA->SetLocalEulerAngles(vec3(0.0f, 10.0f, 0.0f)); }},
        Change{"Renamed", [](World&, Parts& p) { p.itemB->name = "ItemC"; }},
        Change{"Retagged", [](World&, Parts& p) { p.itemB->tag = "Player"; }},
        Change{"ChildrenReordered",
               [](World&, Parts& p) {
                   // Takes ItemA from first place to last, so the order becomes Depot, Other,
                   // ItemB, ItemA.
                   p.itemA->SetParent(nullptr);
                   p.itemA->SetParent(p.hall);
               }},
        Change{"ObjectAdded", [](World& w, Parts&) { w.CreateObject("Extra"); }}),
    [](const ::testing::TestParamInfo<Change>& info) { return std::string(info.param.name); });

// NaN has many bit patterns, and these two differ at least in sign, so hashing the raw bits would
// tell the worlds apart.
TEST_F(WorldHashTest, EveryNanCountsAsOne) {
    World a;
    World b;
    Parts pa = Build(a);
    Parts pb = Build(b);
    pa.depot->speed = std::numeric_limits<float>::quiet_NaN();
    pb.depot->speed = -std::nanf("7");
    EXPECT_EQ(HashWorld(a), HashWorld(b));
    EXPECT_EQ(HashObject(*pa.hall), HashObject(*pb.hall));
    // Changes a float in the nested record, to show that a NaN elsewhere in the component does not
    // hide other differences.
    pb.depot->slot.weight = 1.0f;
    EXPECT_NE(HashObject(*pa.hall), HashObject(*pb.hall));
}

// What is switched off counts by its name and flag only; everything switched on as in the full hash.
struct VisibleCase {
    const char* name;
    bool visible;  // whether the visible hash must see it
    std::function<void(World&, Parts&)> apply;
};

void PrintTo(const VisibleCase& c, std::ostream* os) { *os << c.name; }

class VisibleHash : public WorldHashTest, public ::testing::WithParamInterface<VisibleCase> {};

// Each case is checked against both hashes. The full one must always change, which proves that the
// edit took effect even where the visible hash has to stay the same.
TEST_P(VisibleHash, SeesWhatIsOnAndOnlyTheNamesOfWhatIsOff) {
    World before;
    World after;
    Parts pb = Build(before);
    Parts pa = Build(after);
    // The other depot is switched off in both: a gone station with what it last held.
    pb.other->Owner().SetActive(false);
    pa.other->Owner().SetActive(false);
    // The starting point must be equal, or a difference found after the edit would prove nothing.
    EXPECT_EQ(HashVisibleWorld(before), HashVisibleWorld(after));
    GetParam().apply(after, pa);
    EXPECT_NE(HashWorld(before), HashWorld(after)) << "every case changes the full hash";
    if (GetParam().visible) EXPECT_NE(HashVisibleWorld(before), HashVisibleWorld(after));
    else EXPECT_EQ(HashVisibleWorld(before), HashVisibleWorld(after));
}

// The other depot is off in these cases. Renaming it or giving it a child is seen because names
// count, while its state, tuning, position and component switch are not.
INSTANTIATE_TEST_SUITE_P(
    Cases, VisibleHash,
    ::testing::Values(
        VisibleCase{"OnStateChanged", true, [](World&, Parts& p) { p.depot->busy = true; }},
        VisibleCase{"OnObjectMoved", true, [](World&, Parts& p) { p.itemA->SetLocalPosition(vec3(0.0f, 0.0f, 0.001f)); }},
        VisibleCase{"OffObjectSwitchedOn", true, [](World&, Parts& p) { p.other->Owner().SetActive(true); }},
        VisibleCase{"ObjectSwitchedOff", true, [](World&, Parts& p) { p.itemA->SetActive(false); }},
        VisibleCase{"OffObjectRenamed", true, [](World&, Parts& p) { p.other->Owner().name = "Gone"; }},
        VisibleCase{"OffObjectGainsAChild", true,
                    [](World& w, Parts& p) { w.CreateObject("Extra", &p.other->Owner()); }},
        VisibleCase{"OffStateChanged", false, [](World&, Parts& p) { p.other->busy = true; }},
        VisibleCase{"OffTuningChanged", false, [](World&, Parts& p) { p.other->capacity = 9; }},
        VisibleCase{"OffObjectMoved", false,
                    [](World&, Parts& p) { p.other->Owner().SetLocalPosition(vec3(1.0f, 0.0f, 0.0f)); }},
        VisibleCase{"OffComponentDisabled", false, [](World&, Parts& p) { p.other->SetEnabled(false); }}),
    [](const ::testing::TestParamInfo<VisibleCase>& info) { return std::string(info.param.name); });

TEST_F(WorldHashTest, TheVisibleHashCountsFloatsToAQuarterMillimetre) {
    World a;
    World b;
    Build(a);
    Parts pb = Build(b);
    // Rounding noise of another float path to the same place: unseen.
    pb.itemA->SetLocalPosition(vec3(0.0f, -3e-8f, 1e-6f));
    // The next float above 1.5 is about 1.2e-7 away, far below the visible step.
    pb.depot->speed = std::nextafter(pb.depot->speed, 2.0f);
    pb.depot->offset.x = -0.0f;
    // The full hash confirms that the noise is really there, so the equality below is not trivial.
    EXPECT_NE(HashWorld(a), HashWorld(b));
    EXPECT_EQ(HashVisibleWorld(a), HashVisibleWorld(b));
    // A step is seen, and so is an infinity where a number was.
    pb.itemA->SetLocalPosition(vec3(0.0f, 0.0f, static_cast<float>(kVisibleStep)));
    EXPECT_NE(HashVisibleWorld(a), HashVisibleWorld(b));
    // Back to the starting position, so the infinity set next is the only visible difference left.
    pb.itemA->SetLocalPosition(vec3(0.0f));
    EXPECT_EQ(HashVisibleWorld(a), HashVisibleWorld(b));
    pb.depot->speed = std::numeric_limits<float>::infinity();
    EXPECT_NE(HashVisibleWorld(a), HashVisibleWorld(b));
}
