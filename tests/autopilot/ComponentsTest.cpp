// The autopilot's look takes the kinds it needs from the world's lists by exact type; it must meet
// them in the order a walk of the floor would, whatever was moved, re-ordered, switched off or
// destroyed since they were made.
#include "app/autopilot/Components.h"

#include "engine/core/World.h"

#include <gtest/gtest.h>
#include <vector>

using namespace engine;

namespace {

// Both lookups below ask for Mark and SubMark by name. OtherMark sits on the same objects and must
// not turn up, and SubMark counts because it is listed, not because it derives from Mark.
struct Mark : Component {};
struct OtherMark : Component {};
struct SubMark : Mark {};

// What the walk meets: the reference order.
std::vector<const Mark*> Walked(const World& world) {
    std::vector<const Mark*> out;
    // AsOneOf gives null for a component of another kind, so the filter keeps the walk's order and
    // drops the rest.
    autopilot::ForEachComponent(world, false, [&out](const Component& c) {
        if (const Mark* m = autopilot::AsOneOf<Mark, Mark, SubMark>(c)) out.push_back(m);
    });
    return out;
}

std::vector<const Mark*> Gathered(const World& world) {
    std::vector<const Mark*> out;
    autopilot::GatherExact<Mark, Mark, SubMark>(world, out);
    return out;
}

// A floor of three roots, each with a few children carrying marks, some two on one object.
struct Floor {
    World world;
    // Four entries per root: root r is at 4r and its children at 4r + 1 to 4r + 3, so objects[9]
    // is the first child of the third root. Grandchildren are not kept here.
    std::vector<SceneObject*> objects;
    Floor() {
        world.log.enabled = false;
        for (int r = 0; r < 3; ++r) {
            SceneObject& root = world.CreateObject("Root");
            root.AddComponent<Mark>();
            objects.push_back(&root);
            for (int k = 0; k < 3; ++k) {
                SceneObject& child = world.CreateObject("Child", &root);
                child.AddComponent<OtherMark>();
                // The middle child has no SubMark. On the others it is attached before the Mark,
                // so an order that grouped components by kind would differ from the walk.
                if (k != 1) child.AddComponent<SubMark>();
                child.AddComponent<Mark>();
                objects.push_back(&child);
                world.CreateObject("Grandchild", &child).AddComponent<Mark>();
            }
        }
    }
};

TEST(AutopilotComponents, GatherMeetsTheKindsInTheWalksOrder) {
    struct Case {
        const char* what;
        void (*change)(Floor&);
    };
    // The changes pull attach order and floor order apart. A mark added late to objects[1], for
    // example, is the newest of all but is met near the start of the walk.
    const Case cases[] = {
        {"as built", [](Floor&) {}},
        {"a child moved first among its siblings", [](Floor& f) { f.objects[3]->SetSiblingIndex(0); }},
        {"a subtree moved to an earlier root", [](Floor& f) { f.objects[9]->SetParent(f.objects[0]); }},
        {"a subtree made a root", [](Floor& f) { f.objects[2]->SetParent(nullptr); }},
        {"an object under its later sibling", [](Floor& f) { f.objects[1]->SetParent(f.objects[3]); }},
        {"a mark added later to an early object",
         [](Floor& f) { f.objects[1]->AddComponent<Mark>(); }},
        {"an object switched off", [](Floor& f) { f.objects[5]->SetActive(false); }},
        {"a mark disabled", [](Floor& f) { f.objects[6]->GetComponent<Mark>()->SetEnabled(false); }},
        {"objects and a mark destroyed",
         [](Floor& f) {
             f.world.Destroy(*f.objects[2]);
             f.world.Destroy(*f.objects[7]->GetComponent<SubMark>());
             // The step lets both removals finish before the two orders are compared.
             f.world.Step(1.0f / 60.0f);
         }},
        {"a template and its copy",
         [](Floor& f) {
             SceneObject& t = f.world.CreateTemplate("Template");
             t.AddComponent<Mark>();
             // The copy's mark is made last but hangs under the first root's first child.
             f.world.Instantiate(t, f.objects[1]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh floor for each case keeps one change from leaking into the next.
        Floor floor;
        c.change(floor);
        const auto walked = Walked(floor.world);
        // Two empty lists would compare equal and prove nothing.
        EXPECT_FALSE(walked.empty());
        // The lists hold pointers, so this demands the same components in the same order, not
        // merely equal counts.
        EXPECT_EQ(Gathered(floor.world), walked);
    }
}

TEST(WorldByType, ListsExactTypesInAttachOrderUntilFreed) {
    World world;
    world.log.enabled = false;
    SceneObject& a = world.CreateObject("A");
    Mark& first = a.AddComponent<Mark>();
    a.AddComponent<SubMark>();
    SceneObject& b = world.CreateObject("B");
    Mark& second = b.AddComponent<Mark>();
    SceneObject& c = world.CreateObject("C");
    c.AddComponent<Mark>();
    auto marks = [&world] {
        std::vector<const Component*> out;
        world.ForEachOfExactType(TypeOf<Mark>(), [&out](const Component& m) { out.push_back(&m); });
        return out;
    };
    EXPECT_EQ(marks().size(), 3u);  // the subclass's component is not a Mark by exact type
    // Destroying the object must take its mark off the list too; further down only a component is
    // destroyed and its object stays.
    world.Destroy(c);
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(marks(), (std::vector<const Component*>{&first, &second}));
    world.Destroy(first);
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(marks(), (std::vector<const Component*>{&second}));
    // The new mark goes on the older object A yet is listed after B's: this list follows
    // attaching, not the objects' order.
    Mark& third = a.AddComponent<Mark>();
    EXPECT_EQ(marks(), (std::vector<const Component*>{&second, &third}));
}

}  // namespace
