#include "app/autopilot/Errands.h"

#include <algorithm>
#include <limits>

namespace autopilot {
namespace {

// How much an errand must beat the current one to take over: no dithering between two jobs of
// nearly the same use.
constexpr int kKeepBonus = 15;
// A load being picked up is finished first (the stack full or the pile empty): half a load walked
// to a press or a car and back costs more than it brings.
constexpr int kKeepLoading = 60;
// The tutorial's target within this distance counts as the errand's place.
constexpr float kGuideReach = 1.6f;
// Finished parts on a press's output pile that are stock enough: its input is not topped up.
constexpr int kEnoughParts = 8;
// Bills on a pile worth the walk even while the line keeps the player busy: once a cashier sells,
// the line never stalls, and money left lying buys nothing.
constexpr int kPileWorthAWalk = 8;

float FlatDistance(const engine::vec3& a, const engine::vec3& b) {
    return glm::length(engine::vec2(a.x - b.x, a.z - b.z));
}

int Carried(const SceneView& view, bool raw, int level) {
    return static_cast<int>(std::count_if(view.stack.begin(), view.stack.end(), [&](const CarriedItem& i) {
        return i.raw == raw && i.level == level;
    }));
}

bool CarTakes(const SceneView& view, int level) {
    return std::any_of(view.cars.begin(), view.cars.end(),
                       [&](const Car& c) { return c.takesParts && c.partLevel == level; });
}

// Parts of `level` the cars open for them still miss.
int PartsWanted(const SceneView& view, int level) {
    int wanted = 0;
    for (const Car& c : view.cars)
        if (c.takesParts && c.partLevel == level) wanted += c.partsWanted;
    return wanted;
}
// The errand under way is this one: a load being handed over is finished, not given up half-way.
bool Continues(const Errand* current, Job job, const Spot& spot) {
    return current && current->job == job && current->spot.path == spot.path;
}

// --- the jobs (their usefulness: see the table below)

// Carried parts go to a car open for them.
void DeliverParts(const SceneView& view, const Errand*, std::vector<Errand>& out) {
    for (const Car& car : view.cars)
        if (car.takesParts && Carried(view, false, car.partLevel) > 0)
            out.push_back({Job::DeliverParts, car.spot, 100, car.partLevel});
}

// Carried raw material goes into the press of its kind while its input pile has room.
void FeedPress(const SceneView& view, const Errand*, std::vector<Errand>& out) {
    for (const Press& press : view.presses)
        if (press.inputCount < press.inputMax && Carried(view, true, press.level) > 0)
            out.push_back({Job::FeedPress, press.input, 90, press.level});
}

// A built car waits at the paint place for its colour (and holds up the rail behind it).
void Paint(const SceneView& view, const Errand*, std::vector<Errand>& out) {
    for (const Car& car : view.cars)
        // Right at the car: beside it stands the next car on the rail, whose zone the player
        // should have left for good (leaving any car's zone closes the colour panel).
        if (car.waitsForPaint) out.push_back({Job::Paint, car.spot, 95, -1, 0.35f});
}

// Customers queue at the desk and nobody works it.
void Serve(const SceneView& view, const Errand*, std::vector<Errand>& out) {
    if (view.desk && !view.desk->hasCashier && view.desk->waitingCustomers > 0)
        out.push_back({Job::Serve, view.desk->spot, 80, -1});
}

// The cheapest zone the money pays for: a short walk that makes the factory grow, so it comes
// before all but handing over what the stack carries.
void Buy(const SceneView& view, const Errand*, std::vector<Errand>& out) {
    const Offer* best = nullptr;
    for (const Offer& offer : view.offers)
        if (offer.price > 0 && offer.price <= view.money && (!best || offer.price < best->price)) best = &offer;
    if (best) out.push_back({Job::Buy, best->spot, 97, -1});
}

// Bills lie on a pile: picked up between chores, and before them once the pile has grown.
void CollectMoney(const SceneView& view, const Errand*, std::vector<Errand>& out) {
    for (const MoneyPile& pile : view.moneyPiles)
        if (pile.bills > 0)
            out.push_back({Job::CollectMoney, pile.spot, pile.bills >= kPileWorthAWalk ? 98 : 70 + std::min(pile.bills, 10), -1});
}

// Finished parts a car open for them still misses wait on a press's output pile. Only what the
// cars miss is fetched: with a small stack, parts carried for later crowd out everything else.
void TakeParts(const SceneView& view, const Errand*, std::vector<Errand>& out) {
    if (view.StackFull()) return;
    for (const Press& press : view.presses)
        if (press.outputCount > 0 && CarTakes(view, press.level) &&
            Carried(view, false, press.level) < PartsWanted(view, press.level))
            out.push_back({Job::TakeParts, press.output, 85 + std::min(press.outputCount, 10), press.level});
}

// Raw material for the press that is lowest on input, from a pile of its kind; the more so when
// a car waits for that press's parts, the less so the more finished parts already wait.
void FetchMaterial(const SceneView& view, const Errand*, std::vector<Errand>& out) {
    if (view.StackFull()) return;
    for (const MaterialPile& pile : view.materials) {
        if (pile.count == 0) continue;
        for (const Press& press : view.presses) {
            if (press.level != pile.rawLevel || press.inputMax <= 0 || press.outputCount >= kEnoughParts) continue;
            const int wanted = press.inputMax - press.inputCount - Carried(view, true, press.level);
            if (wanted <= 0) continue;
            int use = 40 + 20 * wanted / press.inputMax - 2 * press.outputCount;
            if (CarTakes(view, press.level)) use += 15;
            out.push_back({Job::FetchMaterial, pile.spot, use, press.level});
        }
    }
}

// Upgrades, once the zones in sight are bought or the money covers both.
void Upgrade(const SceneView& view, const Errand*, std::vector<Errand>& out) {
    int cheapestOffer = std::numeric_limits<int>::max();
    for (const Offer& offer : view.offers) cheapestOffer = std::min(cheapestOffer, offer.price);
    for (const UpgradeStation& station : view.upgrades)
        for (const UpgradeStation::Choice& choice : station.choices) {
            if (choice.price <= 0 || choice.price > view.money) continue;
            if (cheapestOffer != std::numeric_limits<int>::max() &&
                static_cast<long long>(view.money) - choice.price < cheapestOffer)
                continue;
            out.push_back({Job::Upgrade, station.spot, 96, -1});
            break;
        }
}

// A full stack that no car and no press takes anything of goes into the bin.
void EmptyIntoBin(const SceneView& view, const Errand* current, std::vector<Errand>& out) {
    if (!view.trash || view.stack.empty()) return;
    if (!view.StackFull() && !Continues(current, Job::Trash, *view.trash)) return;
    for (const CarriedItem& item : view.stack) {
        if (!item.raw && CarTakes(view, item.level)) return;
        if (item.raw)
            for (const Press& p : view.presses)
                if (p.level == item.level && p.inputCount < p.inputMax) return;
    }
    out.push_back({Job::Trash, *view.trash, 30, -1});
}

// The table of jobs, most useful first:
//   hand carried parts to a car open for them      100
//   collect a grown pile of bills                   98
//   buy the cheapest zone the money covers          97
//   upgrade, when the money covers the next zone    96
//   paint a built car                               95
//   feed carried raw material into its press        90
//   take the parts an open car misses            85-95
//   serve waiting customers (no cashier)            80
//   collect bills                                70-80
//   fetch raw material for the press lowest on it 40-75
//   empty a useless full stack into the bin         30
//   walk to the tutorial's target                   20
// An errand at the tutorial's target gets 1000 more; the errand under way 15 more (60 while a
// load is picked up).
using JobRule = void (*)(const SceneView&, const Errand*, std::vector<Errand>&);
constexpr JobRule kJobTable[] = {
    DeliverParts, Buy, Upgrade, Paint, FeedPress, TakeParts, Serve, CollectMoney, FetchMaterial, EmptyIntoBin,
};

}  // namespace

const char* JobName(Job job) {
    switch (job) {
    case Job::FetchMaterial: return "fetch material";
    case Job::FeedPress: return "feed press";
    case Job::TakeParts: return "take parts";
    case Job::DeliverParts: return "deliver parts";
    case Job::Paint: return "paint";
    case Job::Serve: return "serve";
    case Job::CollectMoney: return "collect money";
    case Job::Buy: return "buy";
    case Job::Upgrade: return "upgrade";
    case Job::Trash: return "empty into the bin";
    case Job::Guide: return "follow the guide";
    }
    return "?";
}

std::vector<Errand> OfferedErrands(const SceneView& view, const Errand* current) {
    std::vector<Errand> out;
    if (!view.playing) return out;
    for (JobRule rule : kJobTable) rule(view, current, out);
    // The tutorial's target, when no job is about it: walk there and see what it wants.
    if (view.guide) out.push_back({Job::Guide, *view.guide, 20, -1});
    return out;
}

const Errand* Choose(const SceneView& view, const std::vector<Errand>& offered, const Errand* current) {
    const Errand* best = nullptr;
    int bestScore = std::numeric_limits<int>::min();
    float bestDistance = 0.0f;
    for (const Errand& e : offered) {
        int score = e.usefulness;
        if (view.guide && e.job != Job::Guide &&
            (e.spot.path == view.guide->path || FlatDistance(e.spot.position, view.guide->position) < kGuideReach))
            score += 1000;
        if (current && current->job == e.job && current->spot.path == e.spot.path)
            score += e.job == Job::FetchMaterial || e.job == Job::TakeParts ? kKeepLoading : kKeepBonus;
        const float distance = FlatDistance(view.player, e.spot.position);
        if (!best || score > bestScore || (score == bestScore && distance < bestDistance)) {
            best = &e;
            bestScore = score;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace autopilot
