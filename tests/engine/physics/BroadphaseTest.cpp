#include "tests/engine/physics/PhysicsTestSupport.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace engine;
using namespace physics_test;

namespace {

// A random field of triggers and bodies of every shape, some turned, some large, some tiny.
struct Field {
    std::vector<Collider*> triggers;
    std::vector<Collider*> solids; // movers and kinematic bodies
    std::vector<Collider*> statics;
};

Collider& RandomShape(SceneObject& o, std::mt19937& rng) {
    std::uniform_real_distribution<float> size(0.2f, 3.0f);
    switch (rng() % 3) {
    case 0: {
        auto& b = o.AddComponent<BoxCollider>();
        b.size = vec3(size(rng), size(rng), size(rng));
        return b;
    }
    case 1: {
        auto& s = o.AddComponent<SphereCollider>();
        s.radius = 0.5f * size(rng);
        return s;
    }
    default: {
        auto& c = o.AddComponent<CapsuleCollider>();
        c.radius = 0.3f * size(rng);
        c.height = 2.0f * size(rng);
        return c;
    }
    }
}

Field Scatter(PhysicsFixture& f, unsigned seed, int count, float area) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> pos(-area, area);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    Field field;
    for (int i = 0; i < count; ++i) {
        SceneObject& o = f.Object("o" + std::to_string(i), vec3(pos(rng), pos(rng) * 0.05f, pos(rng)));
        o.SetEulerAngles(vec3(rng() % 4 == 0 ? angle(rng) : 0.0f, angle(rng), 0.0f));
        const int role = static_cast<int>(rng() % 3);
        if (role == 1) o.AddComponent<MovingBody>();
        Collider& c = RandomShape(o, rng);
        c.isTrigger = rng() % 2 == 0;
        if (i % 50 == 7) {
            // Now and then a floor-wide trigger, kept out of the cells.
            o.SetLocalScale(vec3(30.0f, 1.0f, 30.0f));
            c.isTrigger = true;
        }
        if (c.isTrigger)
            field.triggers.push_back(&c);
        else if (role == 1)
            field.solids.push_back(&c);
        else
            field.statics.push_back(&c);
    }
    return field;
}

// The contacts there must be, by testing every pair.
std::set<std::pair<const Collider*, const Collider*>> AllPairs(const Field& field) {
    std::set<std::pair<const Collider*, const Collider*>> out;
    struct Other {
        Collider* collider;
        Shape shape;
        bool moving;
    };
    std::vector<Other> others;
    for (const auto* list : {&field.solids, &field.statics})
        for (Collider* o : *list)
            if (o->IsEnabled()) others.push_back({o, o->WorldShape(), o->IsOnMovingBody()});
    for (Collider* t : field.triggers) {
        if (!t->IsEnabled()) continue;
        const Shape shape = t->WorldShape();
        const bool moving = t->IsOnMovingBody();
        for (auto& [o, otherShape, otherMoving] : others) {
            if (!moving && !otherMoving) continue;
            if (Overlaps(shape, otherShape)) out.insert({t, o});
        }
    }
    return out;
}

} // namespace

// Whatever the cell size, the broadphase finds exactly the pairs an all-pairs test finds, and
// keeps finding them as the moving bodies move and colliders leave and come back.
TEST(Broadphase, FindsTheSameContactsAsTestingEveryPair) {
    for (float cell : {0.3f, 4.0f, 100.0f}) {
        SCOPED_TRACE("cell size " + std::to_string(cell));
        PhysicsFixture f;
        f.world.Physics().SetCellSize(cell);
        Field field = Scatter(f, 7u, 400, 25.0f);
        std::mt19937 rng(11u);
        std::uniform_real_distribution<float> nudge(-0.7f, 0.7f);
        for (int round = 0; round < 5; ++round) {
            f.NextStep();
            std::set<std::pair<const Collider*, const Collider*>> found;
            for (Collider* t : field.triggers)
                for (const auto* list : {&field.solids, &field.statics})
                    for (Collider* o : *list)
                        if (f.world.Physics().InContact(*t, *o)) found.insert({t, o});
            const auto expected = AllPairs(field);
            ASSERT_GT(expected.size(), 20u) << "the field must be dense enough to mean something";
            EXPECT_EQ(found, expected) << "round " << round;
            EXPECT_EQ(f.world.Physics().ContactCount(), expected.size());
            for (Collider* s : field.solids)
                s->Owner().Translate(vec3(nudge(rng), 0.0f, nudge(rng)));
            for (Collider* t : field.triggers)
                if (t->IsOnMovingBody()) t->Owner().Translate(vec3(nudge(rng), 0.0f, nudge(rng)));
            // Colliders leave and come back between rounds, moving ones and static ones alike.
            for (const auto* list : {&field.solids, &field.triggers, &field.statics})
                for (std::size_t i = static_cast<std::size_t>(round) % 3; i < list->size(); i += 3)
                    (*list)[i]->SetEnabled(round % 2 == 1);
        }
    }
}

// Bodies drifting a little every step, each its own way, leave the neighbourhood they last
// gathered from the static grids now and then: step by step, the pairs stay those of an
// all-pairs test.
TEST(Broadphase, BodiesDriftingStepByStepFindWhatTestingEveryPairFinds) {
    for (float cell : {0.3f, 4.0f}) {
        SCOPED_TRACE("cell size " + std::to_string(cell));
        PhysicsFixture f;
        f.world.Physics().SetCellSize(cell);
        Field field = Scatter(f, 3u, 240, 15.0f);
        std::vector<std::pair<SceneObject*, vec3>> drifting;
        std::mt19937 rng(5u);
        std::uniform_real_distribution<float> way(-0.2f, 0.2f);
        for (const auto* list : {&field.solids, &field.triggers})
            for (Collider* c : *list)
                if (c->IsOnMovingBody()) drifting.push_back({&c->Owner(), vec3(way(rng), 0.0f, way(rng))});
        ASSERT_GT(drifting.size(), 40u);
        for (int step = 0; step < 24; ++step) {
            f.world.Physics().Step(0.02f);
            std::set<std::pair<const Collider*, const Collider*>> found;
            for (Collider* t : field.triggers)
                for (const auto* list : {&field.solids, &field.statics})
                    for (Collider* o : *list)
                        if (f.world.Physics().InContact(*t, *o)) found.insert({t, o});
            ASSERT_EQ(found, AllPairs(field)) << "step " << step;
            for (auto& [object, velocity] : drifting)
                object->Translate(velocity);
        }
    }
}

TEST(Broadphase, ChangingTheCellSizeKeepsContacts) {
    PhysicsFixture f;
    f.Trigger("Station", vec3(0.0f, 1.0f, 0.0f));
    f.Mover("Player", vec3(0.0f));
    f.NextStep();
    f.world.Physics().SetCellSize(0.5f);
    f.NextStep();
    f.world.Physics().SetCellSize(50.0f);
    f.NextStep();
    EXPECT_EQ(Count(f.journal, "Station:enter:Player"), 1);
    EXPECT_EQ(Count(f.journal, "Station:exit:Player"), 0);
    EXPECT_GE(Count(f.journal, "Station:stay:Player"), 2);
}

TEST(PhysicsQueries, OverlapSphereFindsWhatTouchesItInJoinOrder) {
    PhysicsFixture f;
    BoxCollider& station = f.Trigger("Station", vec3(0.0f, 1.0f, 0.0f));
    SceneObject& wall = f.Object("Wall", vec3(1.6f, 1.0f, 0.0f));
    BoxCollider& wallBox = f.Box(wall, vec3(1.0f), false);
    CharacterMover& player = f.Mover("Player", vec3(-1.5f, 0.0f, 0.0f));
    f.Trigger("Far", vec3(30.0f, 1.0f, 0.0f));
    SceneObject& off = f.Object("Off", vec3(0.0f, 1.0f, 0.0f));
    f.Box(off, vec3(1.0f), false).SetEnabled(false);

    // Read where things are now: the player, which the last step saw 1 m from the centre, has
    // moved out of the smaller sphere since.
    f.NextStep();
    player.Owner().SetPosition(vec3(-2.5f, 0.0f, 0.0f));
    EXPECT_EQ(f.world.Physics().OverlapSphere(vec3(0.0f, 1.0f, 0.0f), 1.25f),
              (std::vector<Collider*>{&station, &wallBox}));
    EXPECT_EQ(f.world.Physics().OverlapSphere(vec3(0.0f, 1.0f, 0.0f), 2.1f),
              (std::vector<Collider*>{&station, &wallBox, &player}));
    EXPECT_EQ(f.world.Physics().OverlapSphere(vec3(0.0f, 1.0f, 0.0f), 2.1f, false),
              (std::vector<Collider*>{&wallBox, &player}));
    EXPECT_TRUE(f.world.Physics().OverlapSphere(vec3(0.0f, 10.0f, 0.0f), 1.0f).empty());
}

TEST(PhysicsQueries, StaticSolidsAreTheLevelGeometryOnly) {
    PhysicsFixture f;
    f.Trigger("Station", vec3(0.0f));
    f.Mover("Player", vec3(5.0f, 0.0f, 0.0f));
    BoxCollider& wall = f.Box(f.Object("Wall", vec3(2.0f, 1.0f, 0.0f)), vec3(1.0f), false);
    SceneObject& car = f.Object("Car", vec3(8.0f, 1.0f, 0.0f));
    car.AddComponent<MovingBody>();
    f.Box(car, vec3(1.0f), false);
    f.Box(f.Object("Off", vec3(0.0f)), vec3(1.0f), false).SetEnabled(false);
    SceneObject& hidden = f.Object("Hidden", vec3(0.0f));
    f.Box(hidden, vec3(1.0f), false);
    hidden.SetActive(false);
    auto& pillar = f.Object("Pillar", vec3(-3.0f, 1.0f, 0.0f)).AddComponent<CapsuleCollider>();
    // Asked before any physics step, as the navigation grid is built at scene load.
    std::vector<Collider*> solids;
    f.world.Physics().ForEachStaticSolid([&](Collider& c) { solids.push_back(&c); });
    EXPECT_EQ(solids, (std::vector<Collider*>{&wall, &pillar}));
    EXPECT_FALSE(wall.IsOnMovingBody());
    EXPECT_TRUE(car.GetComponent<BoxCollider>()->IsOnMovingBody());
    EXPECT_EQ(f.world.Physics().ColliderCount(), 5u);
}

// A static trigger turned so that its bounds stay the same but its shape does not (a capsule
// lying on one diagonal of its square, turned onto the other) is tested as it now lies, whether
// the world is told or the background sweep finds it.
TEST(Broadphase, StaticShapeTurnedWithinItsBoundsIsTestedAsItNowLies) {
    for (bool told : {true, false}) {
        SCOPED_TRACE(told ? "told" : "swept");
        PhysicsFixture f;
        SceneObject& rail = f.Object("Rail", vec3(0.0f, 1.0f, 0.0f));
        auto& capsule = rail.AddComponent<CapsuleCollider>();
        capsule.radius = 0.2f;
        capsule.height = 6.0f * std::sqrt(2.0f) + 0.4f; // end to end across a 6 m square
        capsule.isTrigger = true;
        f.Log(rail, "Rail");
        const quat lying = glm::angleAxis(glm::radians(90.0f), vec3(0.0f, 0.0f, 1.0f));
        auto onDiagonal = [&](float degrees) {
            rail.SetRotation(glm::angleAxis(glm::radians(degrees), vec3(0.0f, 1.0f, 0.0f)) * lying);
        };
        onDiagonal(45.0f);
        // Each mover stands near one end of one diagonal, well clear of the other.
        vec3 minBefore, maxBefore;
        capsule.WorldBounds(minBefore, maxBefore);
        const vec3 corner = 0.8f * vec3(maxBefore.x, 0.0f, maxBefore.z);
        const vec3 ends[2] = {corner, vec3(corner.x, 0.0f, -corner.z)};
        f.Mover("A", ends[0]);
        f.Mover("B", ends[1]);
        f.NextStep();
        const int enteredA = Count(f.journal, "Rail:enter:A");
        const int enteredB = Count(f.journal, "Rail:enter:B");
        ASSERT_EQ(enteredA + enteredB, 1) << "the capsule lies on one diagonal only";

        onDiagonal(-45.0f);
        vec3 minAfter, maxAfter;
        capsule.WorldBounds(minAfter, maxAfter);
        ASSERT_LT(glm::length(minAfter - minBefore) + glm::length(maxAfter - maxBefore), 1e-4f);
        if (told) f.world.Physics().NoteMoved(capsule);
        f.Frames(4);
        EXPECT_EQ(Count(f.journal, "Rail:enter:A") + Count(f.journal, "Rail:enter:B"), 2);
        EXPECT_EQ(Count(f.journal, enteredA ? "Rail:exit:A" : "Rail:exit:B"), 1);
    }
}
