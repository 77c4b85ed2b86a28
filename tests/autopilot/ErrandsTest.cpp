// The autopilot's choice of what to do, from scenes described by hand: each case is what a
// person would see and the errand a sensible player runs next.
#include "app/autopilot/Errands.h"

#include "support/CaseName.h"

#include <cctype>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

using autopilot::Job;
using autopilot::SceneView;

// Every spot lies at height 0 and reaches 1.5 to each side of its centre, a square of 3 by 3.
autopilot::Spot At(const std::string& path, float x, float z) {
    autopilot::Spot s;
    s.path = path;
    s.position = engine::vec3(x, 0.0f, z);
    s.halfSize = engine::vec2(1.5f);
    return s;
}

// The floor of the cases: one press (engine blocks in, engine parts out) with its pile of blocks,
// a car on the rail, a desk, a pile of bills, two buy zones; the player at the middle, its stack
// empty, money 0.
SceneView Floor() {
    SceneView v;
    v.playing = true;
    // The cases with a full stack list six items to match this capacity.
    v.capacity = 6;
    v.materials.push_back({At("MaterialPlace", -8, 4), 6, 1});
    autopilot::Press press;
    press.path = "Machine";
    press.input = At("Machine/InputZone", -3, 4);
    press.output = At("Machine/OutputZone", 3, 4);
    press.level = 1;
    press.inputMax = 10;
    v.presses.push_back(press);
    autopilot::Desk desk;
    desk.spot = At("Sales/CashDesk", 4, 36);
    v.desk = desk;
    v.moneyPiles.push_back({At("Sales/CashDesk/MoneyPile", 0, 36), 0});
    // The two prices, 450 here and 60 below, are what the money in the purchase cases is measured
    // against.
    v.offers.push_back({At("BuyRail2", 13, 28), 450, false});
    v.offers.push_back({At("BuyWorkerPress", -5, 1), 60, true});
    return v;
}

// A car still open for three parts of level 1, the level of the floor's press, so that press's
// output fits it until a case changes the level.
autopilot::Car EngineCar() {
    autopilot::Car car;
    car.spot = At("CarSaloon", 9, 14.5f);
    car.partLevel = 1;
    car.takesParts = true;
    car.partsWanted = 3;
    return car;
}

// One row of the table: what is seen, the errand already under way if there is one, and the job
// and place that must be chosen.
struct ChoiceCase {
    std::string name;
    SceneView view;
    std::optional<autopilot::Errand> current;
    Job job;
    std::string path;
};

// The running errand comes last with an empty default, since only one case needs it. The view is
// taken by value, so each row owns its scene.
ChoiceCase Case(std::string name, SceneView view, Job job, std::string path,
                std::optional<autopilot::Errand> current = std::nullopt) {
    return {std::move(name), std::move(view), std::move(current), job, std::move(path)};
}

// Each block starts from a new Floor and sets only what its case is about. With nothing set, the
// answer is to fetch material, so a case expecting another job shows what outranks fetching.
std::vector<ChoiceCase> Cases() {
    std::vector<ChoiceCase> cases;
    {
        SceneView v = Floor();
        cases.push_back(Case("an empty stack fetches blocks for the empty press", v, Job::FetchMaterial, "MaterialPlace"));
    }
    {
        SceneView v = Floor();
        // In a stack item, true marks a block and false a finished part; the number is its level.
        v.stack = {{true, 1}, {true, 1}, {true, 1}, {true, 1}, {true, 1}, {true, 1}};
        cases.push_back(Case("a full load of blocks goes into the press", v, Job::FeedPress, "Machine/InputZone"));
    }
    {
        SceneView v = Floor();
        v.stack = {{true, 1}, {true, 1}};
        // Two blocks of a possible six could already be fed to the press. The errand under way is
        // what keeps the player loading.
        autopilot::Errand loading{Job::FetchMaterial, v.materials[0].spot, 60, 1};
        cases.push_back(Case("a load being picked up is finished first", v, Job::FetchMaterial, "MaterialPlace", loading));
    }
    {
        SceneView v = Floor();
        v.cars.push_back(EngineCar());
        v.presses[0].outputCount = 4;
        cases.push_back(Case("parts a car misses are taken from the press", v, Job::TakeParts, "Machine/OutputZone"));
    }
    {
        SceneView v = Floor();
        v.cars.push_back(EngineCar());
        v.presses[0].outputCount = 4;
        // Three parts are all the car wants, so the four still on the press give no reason to go
        // back for more.
        v.stack = {{false, 1}, {false, 1}, {false, 1}};
        cases.push_back(Case("carried parts the car misses go to the car", v, Job::DeliverParts, "CarSaloon"));
    }
    {
        SceneView v = Floor();
        v.cars.push_back(EngineCar());
        // The car now wants level 2 while the press makes level 1, so the four parts waiting there
        // are of no use to it.
        v.cars.back().partLevel = 2;
        v.presses[0].outputCount = 4;
        cases.push_back(Case("parts no open car takes stay on the press", v, Job::FetchMaterial, "MaterialPlace"));
    }
    {
        SceneView v = Floor();
        v.cars.push_back(EngineCar());
        v.cars.back().takesParts = false;
        v.cars.back().waitsForPaint = true;
        // The carried block gives the player a rival job, feeding the press, which painting must
        // beat.
        v.stack = {{true, 1}};
        cases.push_back(Case("a built car is painted before anything else", v, Job::Paint, "CarSaloon"));
    }
    {
        SceneView v = Floor();
        v.desk->waitingCustomers = 2;
        cases.push_back(Case("waiting customers are served", v, Job::Serve, "Sales/CashDesk"));
    }
    {
        SceneView v = Floor();
        v.desk->waitingCustomers = 2;
        // Same two customers as in the case before; the cashier alone turns the answer back to
        // fetching.
        v.desk->hasCashier = true;
        cases.push_back(Case("a cashier serves them instead", v, Job::FetchMaterial, "MaterialPlace"));
    }
    {
        SceneView v = Floor();
        v.moneyPiles[0].bills = 3;
        cases.push_back(Case("bills on the pile are collected", v, Job::CollectMoney, "Sales/CashDesk/MoneyPile"));
    }
    {
        SceneView v = Floor();
        v.cars.push_back(EngineCar());
        v.presses[0].outputCount = 4;
        // Seven bills here and eight in the next case pin the limit from both sides: at seven the
        // car's parts come first, at eight the pile does.
        v.moneyPiles[0].bills = 7;
        cases.push_back(Case("a few bills wait while a car misses parts", v, Job::TakeParts, "Machine/OutputZone"));
    }
    {
        SceneView v = Floor();
        v.cars.push_back(EngineCar());
        v.presses[0].outputCount = 4;
        v.moneyPiles[0].bills = 8;
        // Enough for either zone, so the pile has to win over buying as well as over the car.
        v.money = 500;
        cases.push_back(Case("a grown pile is collected before the line and a purchase", v, Job::CollectMoney,
                             "Sales/CashDesk/MoneyPile"));
    }
    {
        SceneView v = Floor();
        // 500 covers both 450 and 60, so the choice falls to price and not to what is affordable.
        v.money = 500;
        cases.push_back(Case("the cheapest zone the money pays for is bought", v, Job::Buy, "BuyWorkerPress"));
    }
    {
        SceneView v = Floor();
        // One short of the cheaper zone's 60.
        v.money = 59;
        cases.push_back(Case("a zone the money does not cover is left", v, Job::FetchMaterial, "MaterialPlace"));
    }
    {
        SceneView v = Floor();
        v.money = 500;
        // The money would allow a purchase and the block could be fed, yet the target wins. The
        // expected job is the real one at that place, not mere waiting.
        v.guide = At("MaterialPlace", -8, 4);
        v.stack = {{true, 1}};
        cases.push_back(Case("the tutorial's target comes before a more useful job", v, Job::FetchMaterial, "MaterialPlace"));
    }
    {
        SceneView v = Floor();
        // With no blocks left there is nothing to fetch at the target, so the job becomes Guide at
        // the same path.
        v.materials[0].count = 0;
        v.guide = At("MaterialPlace", -8, 4);
        cases.push_back(Case("with nothing to do there yet the tutorial's target is waited at", v, Job::Guide, "MaterialPlace"));
    }
    {
        SceneView v = Floor();
        // Six parts of level 3 fill the stack, and this floor has no car to take them.
        v.stack = {{false, 3}, {false, 3}, {false, 3}, {false, 3}, {false, 3}, {false, 3}};
        v.trash = At("TrashCan", -9, -5);
        cases.push_back(Case("a full stack nobody takes goes into the bin", v, Job::Trash, "TrashCan"));
    }
    return cases;
}

class ErrandChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ErrandChoice, PicksWhatAPlayerWould) {
    const ChoiceCase& c = GetParam();
    // Null stands for no errand under way. Otherwise it points into the test's parameter, which
    // outlives both calls.
    const autopilot::Errand* current = c.current ? &*c.current : nullptr;
    // Kept in a local because the pointer Choose returns is still read after the call.
    const std::vector<autopilot::Errand> offered = autopilot::OfferedErrands(c.view, current);
    const autopilot::Errand* chosen = autopilot::Choose(c.view, offered, current);
    ASSERT_NE(chosen, nullptr);
    // Comparing names makes a failure print readable jobs, and the std::string makes it a
    // comparison of text, not of addresses.
    EXPECT_EQ(autopilot::JobName(chosen->job), std::string(autopilot::JobName(c.job)));
    EXPECT_EQ(chosen->spot.path, c.path);
}

// GoogleTest needs names that are unique and free of spaces, so two cases must not share a
// description.
INSTANTIATE_TEST_SUITE_P(Autopilot, ErrandChoice, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             // "a load being picked up" reads "ALoadBeingPickedUp".
                             std::string words = info.param.name;
                             bool start = true;
                             for (char& c : words) {
                                 // The cast to unsigned char is needed because toupper is
                                 // undefined for negative values other than EOF.
                                 if (start) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                                 // Only a space starts a new word, so the "s" in "tutorial's"
                                 // stays small.
                                 start = c == ' ';
                             }
                             return testing_support::CaseName(words);
                         });

TEST(ErrandChoice, NoPlayerNoErrand) {
    SceneView v = Floor();
    // The same floor offers work while playing, so the empty list comes from this flag alone.
    v.playing = false;
    EXPECT_TRUE(autopilot::OfferedErrands(v, nullptr).empty());
}

}  // namespace
