#pragma once

#include "engine/nav/NavAgent.h"
#include "game/workers/AIController.h"
#include "game/workers/AIGoesToMachineState.h"
#include "game/workers/AIGoesToTruckState.h"
#include "game/workers/AIIdleState.h"
#include "game/workers/GoIdleWalkingState.h"
#include "tests/game/production/ProductionFixture.h"

#include <string>
#include <vector>

namespace workers_test {

using namespace production_test;

// A copy of the shipped worker template, given its job.
struct Hand {
    SceneObject* root = nullptr;
    AIController* job = nullptr;
    AIStakeController* stack = nullptr;
    engine::Animator* anim = nullptr;
    engine::NavAgent* agent = nullptr;
    SceneObject* idle = nullptr;
    SceneObject* pickup = nullptr;

    std::string State() const { return anim->CurrentStateName(); }
};

// A material place, one machine and workers between them, on a floor without a walkable grid
// (every path a straight line). The place's volume spans x -1..1 around the origin, the machine's
// input zone x 3..5 around (4, 0, 0); the idle spots lie below both, at z = -4, so that no walk
// between the targets crosses a zone it does not aim at.
class WorkerTest : public ProductionTest {
protected:
    static constexpr float kMachineX = 10.0f; // the input zone stands 6 m before it

    WorkerTest() { Hub(); }

    std::vector<Ref<SceneObject>> Pile(int n, const std::string& prefix = "Raw") {
        std::vector<Ref<SceneObject>> pile;
        for (int i = 0; i < n; ++i)
            pile.push_back(ItemRef(SecondSectionItems::s_level1, prefix + std::to_string(i)));
        return pile;
    }

    // A machine that takes nothing into its press, so that its input pile shows every delivery.
    Machine StillMachine(int capacity = 10) {
        Machine m = MakeMachine(vec3(kMachineX, 0.0f, 0.0f), SecondSectionItems::s_level1);
        m.machine->SetEnabled(false);
        m.input->maxConvertedMaterial = capacity;
        return m;
    }

    Hand Worker(const std::string& name, Place& p, Machine& m, const vec3& idleSpot,
                const vec3& pickupSpot = vec3(0.0f), int capacity = 1) {
        std::vector<engine::LoadError> errors;
        SceneObject* tmpl = world.Assets().LoadTemplate("templates/worker.json", errors);
        EXPECT_TRUE(tmpl) << engine::JoinErrors(errors);
        Hand h;
        if (!tmpl) return h;
        h.idle = &world.CreateObject(name + "Idle");
        h.idle->SetPosition(idleSpot);
        h.pickup = &world.CreateObject(name + "Pickup");
        h.pickup->SetPosition(pickupSpot + vec3(0.0f, 0.4f, 0.0f)); // the pickup point is on the floor
        h.root = &world.Instantiate(*tmpl, idleSpot, engine::kIdentityRotation, nullptr);
        h.root->name = name;
        h.job = h.root->GetComponent<AIController>();
        h.stack = h.root->GetComponent<AIStakeController>();
        h.anim = h.root->GetComponentInChildren<engine::Animator>();
        h.agent = h.root->GetComponent<engine::NavAgent>();
        h.job->target_Truck = h.pickup;
        h.job->target_Machine = &m.input->Owner();
        h.job->target_Idle = h.idle;
        h.job->materialPlaceController = p.place;
        h.stack->maxStackCountBase = capacity;
        return h;
    }

    // The states the animators went through, each listed once when entered.
    struct Trace {
        std::vector<std::string> states;
        void Note(const Hand& h) {
            const std::string& s = h.anim->CurrentStateName();
            if (!s.empty() && (states.empty() || states.back() != s)) states.push_back(s);
        }
    };

    // Steps frames until `done` holds (answers the frames taken, -1 past `limit`), noting states.
    template <class Done> int Run(Done done, int limit, std::vector<std::pair<Hand*, Trace*>> traced = {}) {
        for (int i = 1; i <= limit; ++i) {
            world.Step(kFrame);
            for (auto& [h, t] : traced)
                t->Note(*h);
            if (done()) return i;
        }
        return -1;
    }

    static float Yaw(const SceneObject& o) { return o.EulerAngles().y; }
};

} // namespace workers_test
