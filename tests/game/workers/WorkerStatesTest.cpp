#include "engine/data/WorldDump.h"
#include "tests/game/workers/WorkerFixture.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

using namespace workers_test;

namespace {

using States = std::vector<std::string>;

const vec3 kIdleSpot(2.0f, 0.0f, -4.0f);

class WorkerStates : public WorkerTest {};

bool Near(const vec3& a, const vec3& b, float d) {
    return glm::distance(a, b) < d;
}

} // namespace

TEST_F(WorkerStates, AHiredWorkerFetchesEveryItemIntoTheMachineAndGoesBackToIdle) {
    Place p = MaterialPlace(vec3(0.0f), 0, 0.1f, Pile(2));
    Machine m = StillMachine();
    Hand w = Worker("Worker", p, m, kIdleSpot);
    const std::vector<Ref<SceneObject>> delivered = p.place->singleMaterial;

    // Not hired yet: material waits and the machine has room, but the worker only stands there.
    Seconds(3.0f);
    EXPECT_EQ(w.State(), "NotHired");
    EXPECT_EQ(w.job->state, "NotHired");
    EXPECT_EQ(w.root->Position(), kIdleSpot);
    EXPECT_EQ(p.place->singleMaterial.size(), 2u);

    w.anim->SetTrigger("bought");
    Trace trace;
    const int frames = Run([&] { return m.machine->convertedMaterials.size() == 2 && w.State() == "Idle"; },
                           60 * 30, {{&w, &trace}});
    ASSERT_GT(frames, 0) << "the trip took too long; states: " << ::testing::PrintToString(trace.states);
    EXPECT_EQ(trace.states, (States{"Idle", "GoesToTruck", "GoesToMachine", "GoesToTruck", "GoesToMachine",
                                    "GoIdleWalking", "Idle"}));

    // Both items lie on the input pile, on their own cells, the later one on top.
    EXPECT_EQ(m.machine->convertedMaterials[0], delivered[1]) << "the top of the place's pile went first";
    EXPECT_EQ(m.machine->convertedMaterials[1], delivered[0]);
    Seconds(0.5f);
    const vec3 firstCell = m.input->Owner().TransformPoint(vec3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Near(delivered[1]->Position(), firstCell, 1e-3f)) << "at the pile's first cell";
    EXPECT_TRUE(Near(delivered[0]->Position(), firstCell + vec3(0.0f, 0.0f, 0.6f), 1e-3f))
        << "the second cell";
    EXPECT_EQ(delivered[0]->Parent(), nullptr);
    EXPECT_EQ(w.stack->Count(), 0);
    EXPECT_TRUE(p.place->singleMaterial.empty());

    // Back on its idle spot, turned to face the hall, with nothing left to do.
    EXPECT_LT(glm::distance(w.root->Position(), kIdleSpot), GoIdleWalkingState::kArrivalDistance);
    EXPECT_TRUE(Near(w.root->Forward(), vec3(0.0f, 0.0f, -1.0f), 1e-3f)) << "yaw 180";
    EXPECT_EQ(w.job->state, "Idle");
    EXPECT_EQ(w.job->target.Get(), w.idle);
    EXPECT_FALSE(w.anim->GetBool("goesIdle")) << "cleared on leaving the walk back";
    Seconds(2.0f);
    EXPECT_EQ(w.State(), "Idle");
}

TEST_F(WorkerStates, AnEmptyPlaceKeepsTheWorkerIdleUntilMaterialArrives) {
    Place p = MaterialPlace(vec3(0.0f), 0, 0.1f);
    Machine m = StillMachine();
    Hand w = Worker("Worker", p, m, kIdleSpot);
    Frames(2);
    // A zone bought in an earlier run hires its worker twice on load; the second changes nothing.
    w.anim->SetTrigger("bought");
    w.anim->SetTrigger("bought");
    Seconds(5.0f);
    EXPECT_EQ(w.State(), "Idle");
    for (const char* trigger : {"goTruck", "goMachine", "noJob"})
        EXPECT_FALSE(w.anim->GetBool(trigger)) << trigger << " stays unset";
    EXPECT_LT(glm::distance(w.root->Position(), kIdleSpot), 1e-4f) << "it waits on its spot";
    EXPECT_FALSE(w.agent->HasPath());

    // A delivery, as the truck makes it: the worker sets off in the next frames.
    p.place->singleMaterial = Pile(1, "Delivered");
    Trace trace;
    ASSERT_GT(Run([&] { return m.machine->convertedMaterials.size() == 1; }, 60 * 10, {{&w, &trace}}), 0);
    EXPECT_EQ(trace.states, (States{"Idle", "GoesToTruck", "GoesToMachine"}));
}

TEST_F(WorkerStates, AFullMachineSendsTheLoadedWorkerBackToWaitWithItsLoad) {
    Place p = MaterialPlace(vec3(0.0f), 0, 0.1f, Pile(1));
    Machine m = StillMachine(1);
    Hand w = Worker("Worker", p, m, kIdleSpot);
    const Ref<SceneObject> load = p.place->singleMaterial[0];
    Frames(2);
    w.anim->SetTrigger("bought");
    Trace trace;
    ASSERT_GT(Run([&] { return w.State() == "GoesToMachine"; }, 60 * 5, {{&w, &trace}}), 0);
    ASSERT_EQ(w.stack->Count(), 1);

    // The player fills the machine while the worker is on its way.
    m.machine->convertedMaterials.push_back(ItemRef(SecondSectionItems::s_level1, "PlayersItem"));
    ASSERT_GT(Run([&] { return w.State() == "Idle"; }, 60 * 10, {{&w, &trace}}), 0);
    EXPECT_EQ(trace.states, (States{"Idle", "GoesToTruck", "GoesToMachine", "GoIdleWalking", "Idle"}));
    Seconds(5.0f);
    EXPECT_EQ(w.State(), "Idle") << "no room, so it waits";
    ASSERT_EQ(w.stack->Count(), 1);
    EXPECT_EQ(w.stack->stackedMaterials[0], load);
    EXPECT_EQ(load->Parent(), w.stack->stackTransform[0].Get()) << "still on its back";
    EXPECT_TRUE(Near(load->Position(), w.stack->stackTransform[0]->Position(), 1e-3f));
    EXPECT_EQ(m.machine->convertedMaterials.size(), 1u);

    // Room again: it takes its load straight to the machine.
    m.machine->convertedMaterials.clear();
    ASSERT_GT(Run([&] { return m.machine->convertedMaterials.size() == 1; }, 60 * 10, {{&w, &trace}}), 0);
    EXPECT_EQ(m.machine->convertedMaterials[0], load);
    EXPECT_EQ(trace.states,
              (States{"Idle", "GoesToTruck", "GoesToMachine", "GoIdleWalking", "Idle", "GoesToMachine"}));
}

TEST_F(WorkerStates, AtThePickupSpotALoadedWorkerTurnsToTheMachineAndAnEmptyHandedOneGivesUp) {
    struct Case {
        const char* name;
        bool playerTakesTheLastItem; // before the worker gets there
        States expected;
    };
    for (const Case& c : {Case{"loaded", false, {"Idle", "GoesToTruck", "GoesToMachine"}},
                          Case{"empty-handed", true, {"Idle", "GoesToTruck", "GoIdleWalking", "Idle"}}}) {
        SCOPED_TRACE(c.name);
        Place p = MaterialPlace(vec3(0.0f), 0, 0.1f, Pile(1));
        Machine m = StillMachine();
        // Two slots: the one item leaves the pile empty and the stack not full, so only standing at
        // the pickup spot turns the worker to the machine.
        Hand w = Worker("Worker", p, m, kIdleSpot, vec3(0.0f), 2);
        Frames(2);
        w.anim->SetTrigger("bought");
        Trace trace;
        ASSERT_GT(Run([&] { return w.State() == "GoesToTruck"; }, 10, {{&w, &trace}}), 0);
        if (c.playerTakesTheLastItem) p.place->singleMaterial.clear();
        const std::string last = c.expected.back();
        ASSERT_GT(Run([&] { return w.State() == last; }, 60 * 10, {{&w, &trace}}), 0);
        EXPECT_EQ(trace.states, c.expected);
        if (!c.playerTakesTheLastItem) {
            EXPECT_LT(glm::distance(w.anim->Owner().Position(), vec3(0.0f)),
                      AIGoesToTruckState::kArrivalDistance)
                << "turned at the pickup point on the floor under its spot";
            EXPECT_EQ(w.stack->Count(), 1);
        }
        world.Destroy(*w.root);
        world.Destroy(p.place->Owner());
        world.Destroy(m.machine->Owner());
        Frames(1);
    }
}

TEST_F(WorkerStates, AtTheMachineWithNothingLeftToFetchNoJobAndChangeStateFalseComeTogether) {
    Place p = MaterialPlace(vec3(0.0f), 0, 0.1f, Pile(1));
    Machine m = StillMachine();
    Hand w = Worker("Worker", p, m, kIdleSpot);
    Frames(2);
    w.anim->SetTrigger("bought");
    ASSERT_GT(Run([&] { return w.State() == "GoesToMachine"; }, 60 * 5), 0);
    EXPECT_TRUE(w.anim->GetBool("changeState")) << "loaded at the pickup spot";
    // The zone takes the load as the worker walks in; the state sees an empty stack and an empty
    // place in the same frame.
    ASSERT_GT(Run([&] { return w.stack->Count() == 0; }, 60 * 5), 0);
    EXPECT_EQ(w.State(), "GoesToMachine");
    EXPECT_TRUE(w.anim->GetBool("noJob"));
    EXPECT_FALSE(w.anim->GetBool("changeState"));
    Frames(1);
    EXPECT_EQ(w.State(), "GoIdleWalking") << "noJob wins: the walk back";
    EXPECT_FALSE(w.anim->GetBool("noJob")) << "consumed by the transition";
}

TEST_F(WorkerStates, TwoWorkersFeedOneMachineWithoutLosingOrDoublingAnItem) {
    constexpr int kItems = 12;
    Place p = MaterialPlace(vec3(0.0f), 0, 0.1f, Pile(kItems));
    Machine m = StillMachine(kItems);
    const std::vector<Ref<SceneObject>> delivered = p.place->singleMaterial;
    // B is hired a third of a second after A and walks the same way: their visits to the input
    // zone overlap, and each leaves while the other's drop is still running.
    Hand a = Worker("A", p, m, vec3(1.5f, 0.0f, -4.0f), vec3(-0.3f, 0.0f, 0.5f), 4);
    Hand b = Worker("B", p, m, vec3(2.5f, 0.0f, -4.0f), vec3(-0.3f, 0.0f, -0.5f), 4);
    Frames(2);
    a.anim->SetTrigger("bought");
    Frames(20);
    b.anim->SetTrigger("bought");

    // Each frame: an item is on at most one list, and a carried item rides on its own carrier's
    // slot, never on the other's.
    int misplaced = 0;
    int doubled = 0;
    int turnedBackLoaded = 0; // frames of a worker walking from the machine with items on its back
    auto check = [&] {
        for (const Hand* h : {&a, &b})
            if (h->State() == "GoesToTruck" && h->stack->Count() > 0 && h->root->Position().x > 1.6f &&
                h->root->Position().x < 2.5f)
                ++turnedBackLoaded;
        for (const Ref<SceneObject>& item : delivered) {
            int lists = 0;
            for (const Hand* h : {&a, &b})
                for (std::size_t i = 0; i < h->stack->stackedMaterials.size(); ++i)
                    if (h->stack->stackedMaterials[i] == item) {
                        ++lists;
                        if (item->Parent() != h->stack->stackTransform[i].Get()) ++misplaced;
                    }
            for (const auto* list : {&p.place->singleMaterial, &m.machine->convertedMaterials})
                for (const auto& held : *list)
                    if (held == item) ++lists;
            if (lists != 1) ++doubled;
        }
        return m.machine->convertedMaterials.size() == kItems && a.State() == "Idle" && b.State() == "Idle";
    };
    Trace traceA, traceB;
    ASSERT_GT(Run(check, 60 * 60, {{&a, &traceA}, {&b, &traceB}}), 0)
        << "A: " << ::testing::PrintToString(traceA.states)
        << " B: " << ::testing::PrintToString(traceB.states);
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(doubled, 0) << "frames in which an item was on no list or on two";
    EXPECT_EQ(turnedBackLoaded, 0) << "one worker leaving the zone ended the other's drop";
    EXPECT_GE(std::count(traceA.states.begin(), traceA.states.end(), "GoesToMachine"), 1) << "both worked";
    EXPECT_GE(std::count(traceB.states.begin(), traceB.states.end(), "GoesToMachine"), 1) << "both worked";

    // Every delivered item is on the input pile once, on a cell of its own.
    Seconds(0.5f);
    const vec3 start = m.input->Owner().TransformPoint(vec3(1.0f, 0.0f, 0.0f));
    for (int k = 0; k < kItems; ++k) {
        const Ref<SceneObject>& item = m.machine->convertedMaterials[static_cast<std::size_t>(k)];
        EXPECT_EQ(std::count(delivered.begin(), delivered.end(), item), 1);
        const int layer = k / 4, r = k % 4;
        const vec3 cell = start + vec3(0.6f * static_cast<float>(r / 2), 0.3f * static_cast<float>(layer),
                                       0.6f * static_cast<float>(r % 2));
        EXPECT_LT(glm::distance(item->Position(), cell), 1e-3f) << "item " << k << " " << item->name;
    }
    EXPECT_FALSE(m.input->isInTriggerAI);
    EXPECT_TRUE(m.input->workersInTrigger.empty());
}

TEST_F(WorkerStates, TheWorldDumpShowsWhatEachWorkerIsDoingAndWhoStandsInTheZone) {
    Place p = MaterialPlace(vec3(0.0f), 0, 0.1f, Pile(2));
    Machine m = StillMachine();
    Hand w = Worker("Worker", p, m, kIdleSpot);
    Frames(2);
    auto job = [&] {
        const auto dump = nlohmann::json::parse(engine::DumpObjectJson(*w.root));
        for (const auto& c : dump.at(0).at("components"))
            if (c.at("type") == "AIController") return c.value("state", nlohmann::json());
        return nlohmann::json();
    };
    EXPECT_EQ(job(), (nlohmann::json{{"state", "NotHired"}, {"target", nullptr}}));

    w.anim->SetTrigger("bought");
    ASSERT_GT(Run([&] { return w.State() == "GoesToTruck"; }, 10), 0);
    EXPECT_EQ(job(), (nlohmann::json{{"state", "GoesToTruck"}, {"target", "WorkerPickup"}}));

    ASSERT_GT(Run([&] { return !m.input->workersInTrigger.empty(); }, 60 * 5), 0);
    EXPECT_EQ(job(), (nlohmann::json{{"state", "GoesToMachine"}, {"target", "Machine/Input"}}));
    const auto zone = nlohmann::json::parse(engine::DumpObjectJson(m.input->Owner()));
    bool shown = false;
    for (const auto& c : zone.at(0).at("components"))
        if (c.at("type") == "AddMaterialToMachine") {
            EXPECT_EQ(c.at("state").at("workersInTrigger"),
                      nlohmann::json::parse(R"([{"worker": "Worker"}])"));
            shown = true;
        }
    EXPECT_TRUE(shown);
}
