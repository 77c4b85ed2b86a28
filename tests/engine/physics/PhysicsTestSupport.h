#pragma once

#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MovingBody.h"
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace physics_test {

constexpr float kFrame = 1.0f / 60.0f;

// Writes "<label>:enter|stay|exit:<other object's name>" into a journal that outlives the world
// (its teardown still reports), and runs an optional action on each report.
class TriggerLog : public engine::Component {
public:
    std::vector<std::string>* journal = nullptr;
    std::string label;
    std::function<void(const std::string& kind, engine::Collider& other)> action;

    void Note(const std::string& kind, engine::Collider& other) {
        if (journal) journal->push_back(label + ":" + kind + ":" + other.Owner().name);
        if (action) action(kind, other);
    }
    void OnTriggerEnter(engine::Collider& other) override { Note("enter", other); }
    void OnTriggerStay(engine::Collider& other) override { Note("stay", other); }
    void OnTriggerExit(engine::Collider& other) override { Note("exit", other); }
};

inline int Count(const std::vector<std::string>& journal, const std::string& entry) {
    return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
}

// A world with helpers for the usual pieces: box triggers, movers and plain solids.
class PhysicsFixture {
public:
    std::vector<std::string> journal; // declared first: outlives the world
    engine::World world;

    TriggerLog& Log(engine::SceneObject& o, std::string label) {
        auto& log = o.AddComponent<TriggerLog>();
        log.journal = &journal;
        log.label = std::move(label);
        return log;
    }
    engine::BoxCollider& Box(engine::SceneObject& o, const engine::vec3& size, bool trigger) {
        auto& box = o.AddComponent<engine::BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        return box;
    }
    engine::SceneObject& Object(const std::string& name, const engine::vec3& position) {
        engine::SceneObject& o = world.CreateObject(name);
        o.SetPosition(position);
        return o;
    }
    // A station: a box trigger with a listener labelled with its name.
    engine::BoxCollider& Trigger(const std::string& name, const engine::vec3& position,
                                 const engine::vec3& size = engine::vec3(2.0f)) {
        engine::SceneObject& o = Object(name, position);
        auto& box = Box(o, size, true);
        Log(o, name);
        return box;
    }
    // A character mover (capsule radius 0.5, height 2, base at the object's origin) with a listener.
    engine::CharacterMover& Mover(const std::string& name, const engine::vec3& position) {
        engine::SceneObject& o = Object(name, position);
        auto& mover = o.AddComponent<engine::CharacterMover>();
        Log(o, name);
        return mover;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world.Step(kFrame);
    }
    // Enough frames for at least one physics step.
    void NextStep() { Frames(2); }
};

} // namespace physics_test
