/*
 * Turns what the autopilot sees into one frame's joystick and clicks. Decide thinks on every
 * second frame and repeats the held joystick in between; Think takes a fresh view, picks an errand
 * from those offered, then walks towards it, stands in its zone or steps out to enter it again.
 * The errand, the arrival time, the last change and the exit point are kept from look to look, so
 * the outcome depends on the looks before it. Each branch of Think that stops walking or changes
 * the goal resets or holds the walker, which would otherwise go on with its old path.
 */
#include "app/autopilot/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/World.h"
#include "engine/core/Math.h"

namespace autopilot {
namespace {

// Stations that act on whoever walks through them: the path keeps out of all but the errand's.
std::vector<engine::NavBox> ZonesToAvoid(const SceneView& view, const std::string& target) {
    // Cars, money piles and the desk are not among these boxes, so a path may cross their zones,
    // while InsideAny does count them when an exit point is chosen.
    std::vector<engine::NavBox> boxes;
    auto add = [&](const Spot& s) {
        if (s.path == target || s.halfSize.x <= 0.0f) return;
        engine::NavBox b;
        // halfSize lies on the floor plane: its y is the extent along z.
        b.min = engine::vec3(s.position.x - s.halfSize.x, 0.0f, s.position.z - s.halfSize.y);
        b.max = engine::vec3(s.position.x + s.halfSize.x, 1.0f, s.position.z + s.halfSize.y);
        boxes.push_back(b);
    };
    for (const MaterialPile& p : view.materials) add(p.spot);
    for (const Press& p : view.presses) {
        add(p.input);
        add(p.output);
    }
    for (const Offer& o : view.offers) add(o.spot);
    for (const UpgradeStation& u : view.upgrades) add(u.spot);
    if (view.trash) add(*view.trash);
    return boxes;
}

// Standing well inside the errand's zone (or at its point, for a zone without a box, or one
// the errand wants reached closely).
bool InZone(const engine::vec3& p, const Errand& e) {
    const Spot& s = e.spot;
    const float dx = std::abs(p.x - s.position.x);
    const float dz = std::abs(p.z - s.position.z);
    // A reach wins over the box: a paint errand with 0.35 needs the player inside that circle even
    // where the car has a wide zone.
    if (e.reach > 0.0f) return dx * dx + dz * dz < e.reach * e.reach;
    if (s.halfSize.x <= 0.0f) return dx * dx + dz * dz < 0.4f * 0.4f;
    // A zone of half size 2.0 counts as entered within 1.5 of its middle. At half size 0.6 the 0.3
    // minimum replaces 0.1, so a small zone can still be hit.
    return dx < std::max(s.halfSize.x - 0.5f, 0.3f) && dz < std::max(s.halfSize.y - 0.5f, 0.3f);
}

bool InsideAny(const SceneView& view, const engine::vec3& p, float margin) {
    auto inside = [&](const Spot& s) {
        return std::abs(p.x - s.position.x) < s.halfSize.x + margin && std::abs(p.z - s.position.z) < s.halfSize.y + margin;
    };
    for (const MaterialPile& m : view.materials)
        if (inside(m.spot)) return true;
    for (const Press& pr : view.presses)
        if (inside(pr.input) || inside(pr.output)) return true;
    for (const Car& c : view.cars)
        if (inside(c.spot)) return true;
    for (const Offer& o : view.offers)
        if (inside(o.spot)) return true;
    for (const UpgradeStation& u : view.upgrades)
        if (inside(u.spot)) return true;
    for (const MoneyPile& m : view.moneyPiles)
        if (inside(m.spot)) return true;
    if (view.desk && inside(view.desk->spot)) return true;
    return view.trash && inside(*view.trash);
}

// A point just outside the errand's zone, on floor that no other zone covers (so that stepping
// out and back touches nothing else): straight out from the zone's middle first, then north,
// south, east and west.
engine::vec3 ExitPoint(const SceneView& view, const Errand& e, const Walker& walker) {
    const Spot& s = e.spot;
    const engine::vec2 away(view.player.x - s.position.x, view.player.z - s.position.z);
    std::vector<engine::vec2> ways;
    // A player almost on the middle gives no usable direction to normalize, which leaves the four
    // fixed ways.
    if (glm::length(away) > 0.05f) ways.push_back(glm::normalize(away));
    for (const engine::vec2 w : {engine::vec2(0, 1), engine::vec2(0, -1), engine::vec2(1, 0), engine::vec2(-1, 0)})
        ways.push_back(w);
    const engine::vec2 half = glm::max(s.halfSize, engine::vec2(0.4f));
    engine::vec3 first{0.0f};
    for (std::size_t i = 0; i < ways.size(); ++i) {
        const engine::vec2 w = ways[i];
        // Out of the box along w, with a stride for the player's own width.
        const float reach = std::min(w.x != 0.0f ? half.x / std::abs(w.x) : 1e9f, w.y != 0.0f ? half.y / std::abs(w.y) : 1e9f);
        // For half (2, 1) and w = (0, 1) the reach is min(1e9, 1) = 1, so the point lies 2 from
        // the middle and 1 past the edge. InsideAny counts the errand's own zone too, so a slanted
        // way that clears it by less than 0.5 on both axes is refused.
        const engine::vec3 p(s.position.x + w.x * (reach + 1.0f), s.position.y, s.position.z + w.y * (reach + 1.0f));
        if (i == 0) first = p;
        if (walker.Walkable(p) && !InsideAny(view, p, 0.5f)) return p;
    }
    // With no way free the first one is returned all the same; exitUntil_ limits how long the walk
    // there is tried.
    return first;
}

}  // namespace

bool Autopilot::SceneChanged(const SceneView& view) {
    // Folds the counts into one number and compares it with the last look's, so this must run just
    // once per look. The player's position is left out: walking alone is no change.
    std::uint64_t s = view.stack.size() * 1000003ULL + static_cast<std::uint64_t>(view.money);
    for (const MaterialPile& p : view.materials) s = s * 31 + static_cast<std::uint64_t>(p.count);
    // The weight 7 makes a part passing from input to output show: 3 and 0 give 21, 2 and 1 give
    // 15.
    for (const Press& p : view.presses) s = s * 31 + static_cast<std::uint64_t>(p.inputCount * 7 + p.outputCount);
    for (const MoneyPile& p : view.moneyPiles) s = s * 31 + static_cast<std::uint64_t>(p.bills);
    for (const Offer& o : view.offers) s = s * 31 + static_cast<std::uint64_t>(o.price);
    s = s * 31 + view.cars.size();
    if (view.desk) s = s * 31 + static_cast<std::uint64_t>(view.desk->waitingCustomers);
    const bool changed = s != signature_;
    signature_ = s;
    return changed;
}

void Autopilot::Tap(const SceneView& view, AutopilotInput& input) {
    if (!current_ || view.time - lastTap_ < kTapInterval) return;
    if (current_->job == Job::Paint && !view.paintButtons.empty()) {
        // The colours take turns: with 3 buttons, paints_ = 5 picks index 2.
        input.clicks.push_back(view.paintButtons[static_cast<std::size_t>(paints_) % view.paintButtons.size()]);
        ++paints_;
        lastTap_ = view.time;
        return;
    }
    if (current_->job != Job::Upgrade) return;
    for (const UpgradeStation& station : view.upgrades) {
        if (!station.panelOpen || station.spot.path != current_->spot.path) continue;
        // The first choice the money covers is tapped: with 50 in hand, a price of 80 is passed
        // over for one of 30. A label that is no number was read as -1 and fails the price test.
        for (const UpgradeStation::Choice& c : station.choices)
            if (c.clickable && c.price > 0 && c.price <= view.money) {
                input.clicks.push_back(c.button);
                lastTap_ = view.time;
                return;
            }
    }
}

AutopilotInput Autopilot::Decide(const engine::World& world) {
    if (world.time.frameCount % kThinkEvery != 0) {
        // Clicks are not repeated on these frames, so one decision taps a button once.
        AutopilotInput input;
        input.joystick = held_;
        return input;
    }
    AutopilotInput input = Think(world);
    held_ = input.joystick;
    return input;
}

void Autopilot::NoteIdleness(const SceneView& view, const std::vector<Errand>& offered) {
    const bool busy = std::any_of(offered.begin(), offered.end(), [](const Errand& e) { return e.job != Job::Guide; });
    if (busy) {
        idleSince_ = view.time;
        inDeadEnd_ = false;
        return;
    }
    // idleSince_ stays at the last busy look, so work that ended at 100 is recorded at 400 with
    // the value 100. inDeadEnd_ blocks a second entry until work turns up again.
    if (!inDeadEnd_ && view.time - idleSince_ >= kDeadEndTime) {
        inDeadEnd_ = true;
        deadEnds_.push_back(idleSince_);
    }
}

AutopilotInput Autopilot::Think(const engine::World& world) {
    AutopilotInput input;
    const SceneView view = See(world);
    if (SceneChanged(view)) lastChange_ = view.time;
    if (!view.playing) {
        current_.reset();
        walker_.Reset();
        return input;
    }

    const std::vector<Errand> offered = OfferedErrands(view, current_ ? &*current_ : nullptr);
    NoteIdleness(view, offered);
    const Errand* next = Choose(view, offered, current_ ? &*current_ : nullptr);
    if (!next) {
        current_.reset();
        walker_.Reset();
        walker_.Hold(view.player, view.time);
        return input;
    }
    // Errands are built anew at each look, so job and path tell whether it is still the same one.
    const bool sameErrand = current_ && current_->job == next->job && current_->spot.path == next->spot.path;
    if (!sameErrand) {
        walker_.Reset();
        arrivedSince_ = -1.0;
    }
    // next points into the local list, so the errand is copied to outlive this call.
    current_ = *next;

    // Stepping out of a zone to enter it again: walk to the point outside, then come back.
    if (exit_) {
        // This comes before the InZone test: the player starts out inside the zone and would be
        // held there.
        const bool there = glm::length(engine::vec2(view.player.x - exit_->x, view.player.z - exit_->z)) < 0.4f;
        if (!there && view.time < exitUntil_) {
            input.joystick = walker_.Steer(world, view.player, *exit_, ZonesToAvoid(view, ""));
            return input;
        }
        exit_.reset();
        walker_.Reset();
    }
    if (InZone(view.player, *current_)) {
        if (arrivedSince_ < 0.0) arrivedSince_ = view.time;
        walker_.Hold(view.player, view.time);
        Tap(view, input);
        // A zone acts on entering: standing in it while nothing happens, step out and come back.
        const double idle = view.time - std::max(lastChange_, arrivedSince_);
        if (idle >= kIdleInZone && input.clicks.empty()) {
            exit_ = ExitPoint(view, *current_, walker_);
            exitUntil_ = view.time + kStepOutTime;
            arrivedSince_ = -1.0;
            lastChange_ = view.time;
            walker_.Reset();
            input.joystick = walker_.Steer(world, view.player, *exit_, ZonesToAvoid(view, ""));
        }
        return input;
    }
    arrivedSince_ = -1.0;
    // The errand's own path is passed so that its box is not among those to avoid; the goal lies
    // inside it.
    input.joystick = walker_.Steer(world, view.player, current_->spot.position,
                                   ZonesToAvoid(view, current_->spot.path));
    return input;
}

}  // namespace autopilot
