#include "tests/engine/physics/PhysicsTestSupport.h"

#include <functional>
#include <gtest/gtest.h>

using namespace engine;
using namespace physics_test;

namespace {

// A body that has stood still for a while keeps its shape and its pairs from one step to the
// next without reading them again. Each case changes one thing such a body's contacts depend
// on, and then changes it back: the contact must start and end as if everything were read anew.
struct Scene {
    PhysicsFixture f;
    SceneObject* rig = nullptr; // carries the cart, a moving body
    SceneObject* cart = nullptr;
    BoxCollider* cartBox = nullptr;

    Scene() {
        rig = &f.Object("Rig", vec3(0.0f));
        rig->AddComponent<MovingBody>();
        cart = &f.Object("Cart", vec3(0.0f));
        cart->SetParent(rig);
        cartBox = &f.Box(*cart, vec3(1.0f), false);
        f.Log(*cart, "Cart");
        // A station 3 m away: its box starts at x = 2, the cart's ends at 0.5.
        f.Trigger("Gate", vec3(3.0f, 0.0f, 0.0f));
    }
};

struct Change {
    const char* name;
    std::function<void(Scene&)> apply;
    std::function<void(Scene&)> revert;
    const char* who; // the journal's "<trigger>:<kind>:<other>" without the kind
    const char* with;
};

const Change kChanges[] = {
    {"the box grows", [](Scene& s) { s.cartBox->size = vec3(5.0f); },
     [](Scene& s) { s.cartBox->size = vec3(1.0f); }, "Gate", "Cart"},
    {"the centre shifts", [](Scene& s) { s.cartBox->center = vec3(2.0f, 0.0f, 0.0f); },
     [](Scene& s) { s.cartBox->center = vec3(0.0f); }, "Gate", "Cart"},
    {"the parent moves", [](Scene& s) { s.rig->SetPosition(vec3(2.0f, 0.0f, 0.0f)); },
     [](Scene& s) { s.rig->SetPosition(vec3(0.0f)); }, "Gate", "Cart"},
    {"it moves itself", [](Scene& s) { s.cart->SetPosition(vec3(2.0f, 0.0f, 0.0f)); },
     [](Scene& s) { s.cart->SetPosition(vec3(0.0f)); }, "Gate", "Cart"},
    {"its parent is carried by a new parent",
     [](Scene& s) { s.rig->SetParent(&s.f.Object("Lift", vec3(2.0f, 0.0f, 0.0f)), false); },
     [](Scene& s) { s.rig->SetParent(nullptr, false); }, "Gate", "Cart"},
    {"the parent is scaled", [](Scene& s) { s.rig->SetLocalScale(vec3(5.0f, 1.0f, 1.0f)); },
     [](Scene& s) { s.rig->SetLocalScale(vec3(1.0f)); }, "Gate", "Cart"},
    {"a static trigger joins on it",
     [](Scene& s) { s.f.Trigger("Pad", vec3(0.5f, 0.0f, 0.0f)); },
     [](Scene& s) {
         SceneObject* pad = s.f.world.FindObject("Pad");
         pad->SetPosition(vec3(10.0f, 0.0f, 0.0f));
         s.f.world.Physics().NoteMoved(*pad->GetComponent<BoxCollider>());
     },
     "Pad", "Cart"},
    {"a static trigger is moved onto it",
     [](Scene& s) {
         SceneObject* gate = s.f.world.FindObject("Gate");
         gate->SetPosition(vec3(1.0f, 0.0f, 0.0f));
         s.f.world.Physics().NoteMoved(*gate->GetComponent<BoxCollider>());
     },
     [](Scene& s) {
         SceneObject* gate = s.f.world.FindObject("Gate");
         gate->SetPosition(vec3(3.0f, 0.0f, 0.0f));
         s.f.world.Physics().NoteMoved(*gate->GetComponent<BoxCollider>());
     },
     "Gate", "Cart"},
    {"a moving trigger drives onto it",
     [](Scene& s) {
         SceneObject& truck = s.f.Object("Truck", vec3(-3.0f, 0.0f, 0.0f));
         truck.AddComponent<MovingBody>();
         s.f.Box(truck, vec3(2.0f), true);
         s.f.Log(truck, "Truck");
         s.f.Frames(12); // the truck stands still beside the cart for a while first
         truck.SetPosition(vec3(-1.0f, 0.0f, 0.0f));
     },
     [](Scene& s) { s.f.world.FindObject("Truck")->SetPosition(vec3(-3.0f, 0.0f, 0.0f)); }, "Truck", "Cart"},
    {"it becomes a trigger over a wall",
     [](Scene& s) {
         SceneObject& wall = s.f.Object("Wall", vec3(0.0f, 0.0f, 0.0f));
         s.f.Box(wall, vec3(1.0f), false);
         s.f.Frames(12);
         s.cartBox->isTrigger = true;
     },
     [](Scene& s) { s.cartBox->isTrigger = false; }, "Cart", "Wall"},
};

} // namespace

TEST(StillBody, ContactsFollowEveryChangeOfWhatTheShapeIsReadFrom) {
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        Scene s;
        s.f.Frames(30); // long enough for the cart's readings to be trusted
        ASSERT_TRUE(s.f.journal.empty());

        const std::string trigger = change.who, other = change.with;
        const std::string enter = trigger + ":enter:" + other, stay = trigger + ":stay:" + other,
                          exit = trigger + ":exit:" + other;
        change.apply(s);
        s.f.Frames(12);
        EXPECT_EQ(Count(s.f.journal, enter), 1);
        EXPECT_EQ(Count(s.f.journal, exit), 0);
        EXPECT_GE(Count(s.f.journal, stay), 8) << "the contact holds while nothing changes";

        change.revert(s);
        s.f.Frames(12);
        EXPECT_EQ(Count(s.f.journal, enter), 1);
        EXPECT_EQ(Count(s.f.journal, exit), 1);
    }
}

// One object's move mark serves all of its colliders: each follows a move of the object, whether
// they joined together, one after the other, or one left and came back after the other joined.
TEST(StillBody, EveryColliderOfAMovedObjectFollowsIt) {
    enum class Join { Together, OneLater, OneBackAfterTheOther };
    for (const Join join : {Join::Together, Join::OneLater, Join::OneBackAfterTheOther}) {
        SCOPED_TRACE(static_cast<int>(join));
        PhysicsFixture f;
        f.Trigger("Near", vec3(3.0f, 0.0f, 0.0f));
        f.Trigger("Far", vec3(3.0f, 0.0f, 5.0f));
        SceneObject& cart = f.Object("Cart", vec3(0.0f));
        cart.AddComponent<MovingBody>();
        BoxCollider& front = f.Box(cart, vec3(1.0f), false);
        auto addBack = [&] {
            BoxCollider& back = f.Box(cart, vec3(1.0f), false);
            back.center = vec3(0.0f, 0.0f, 5.0f);
        };
        if (join == Join::Together) addBack();
        f.Frames(30);
        if (join != Join::Together) addBack();
        f.Frames(30);
        if (join == Join::OneBackAfterTheOther) {
            front.SetEnabled(false);
            f.Frames(3);
            front.SetEnabled(true);
            f.Frames(30);
        }
        ASSERT_TRUE(f.journal.empty());

        cart.SetPosition(vec3(2.0f, 0.0f, 0.0f));
        f.Frames(12);
        EXPECT_EQ(Count(f.journal, "Near:enter:Cart"), 1);
        EXPECT_EQ(Count(f.journal, "Far:enter:Cart"), 1);
        cart.SetPosition(vec3(0.0f));
        f.Frames(12);
        EXPECT_EQ(Count(f.journal, "Near:exit:Cart"), 1);
        EXPECT_EQ(Count(f.journal, "Far:exit:Cart"), 1);
    }
}

// A body that does not move goes on hearing its stays, step after step, from pairs it found once.
TEST(StillBody, StaysAreReportedEveryStepWhileNothingMoves) {
    PhysicsFixture f;
    f.Trigger("Gate", vec3(0.0f));
    SceneObject& cart = f.Object("Cart", vec3(0.5f, 0.0f, 0.0f));
    cart.AddComponent<MovingBody>();
    f.Box(cart, vec3(1.0f), false);
    f.Frames(60); // 50 steps
    EXPECT_EQ(Count(f.journal, "Gate:enter:Cart"), 1);
    EXPECT_EQ(Count(f.journal, "Gate:stay:Cart"), 49);
}
