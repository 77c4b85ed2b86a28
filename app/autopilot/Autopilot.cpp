#include "app/autopilot/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/World.h"

namespace autopilot {
namespace {

// Stations that act on whoever walks through them: the path keeps out of all but the errand's.
std::vector<engine::NavBox> ZonesToAvoid(const SceneView& view, const std::string& target) {
    std::vector<engine::NavBox> boxes;
    auto add = [&](const Spot& s) {
        if (s.path == target || s.halfSize.x <= 0.0f) return;
        engine::NavBox b;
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

// Standing well inside the errand's zone (or at its point, for a zone without a box).
bool InZone(const engine::vec3& p, const Spot& s) {
    const float dx = std::abs(p.x - s.position.x);
    const float dz = std::abs(p.z - s.position.z);
    if (s.halfSize.x <= 0.0f) return dx * dx + dz * dz < 0.4f * 0.4f;
    return dx < std::max(s.halfSize.x - 0.5f, 0.3f) && dz < std::max(s.halfSize.y - 0.5f, 0.3f);
}

}  // namespace

bool Autopilot::SceneChanged(const SceneView& view) {
    std::uint64_t s = view.stack.size() * 1000003ULL + static_cast<std::uint64_t>(view.money);
    for (const MaterialPile& p : view.materials) s = s * 31 + static_cast<std::uint64_t>(p.count);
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
        input.clicks.push_back(view.paintButtons[static_cast<std::size_t>(paints_) % view.paintButtons.size()]);
        ++paints_;
        lastTap_ = view.time;
        return;
    }
    if (current_->job != Job::Upgrade) return;
    for (const UpgradeStation& station : view.upgrades) {
        if (!station.panelOpen || station.spot.path != current_->spot.path) continue;
        for (const UpgradeStation::Choice& c : station.choices)
            if (c.clickable && c.price > 0 && c.price <= view.money) {
                input.clicks.push_back(c.button);
                lastTap_ = view.time;
                return;
            }
    }
}

AutopilotInput Autopilot::Decide(const engine::World& world) {
    AutopilotInput input;
    const SceneView view = See(world);
    if (SceneChanged(view)) lastChange_ = view.time;
    if (!view.playing) {
        current_.reset();
        walker_.Reset();
        return input;
    }

    const std::vector<Errand> offered = OfferedErrands(view, current_ ? &*current_ : nullptr);
    const Errand* next = Choose(view, offered, current_ ? &*current_ : nullptr);
    if (!next) {
        current_.reset();
        walker_.Reset();
        walker_.Hold(view.player, view.time);
        return input;
    }
    const bool sameErrand = current_ && current_->job == next->job && current_->spot.path == next->spot.path;
    if (!sameErrand) {
        walker_.Reset();
        arrivedSince_ = -1.0;
    }
    current_ = *next;

    if (view.time < stepOutUntil_) {
        input.joystick = stepOut_;
        return input;
    }
    if (InZone(view.player, current_->spot)) {
        if (arrivedSince_ < 0.0) arrivedSince_ = view.time;
        walker_.Hold(view.player, view.time);
        Tap(view, input);
        // A zone acts on entering: standing in it while nothing happens, step out and come back.
        const double idle = view.time - std::max(lastChange_, arrivedSince_);
        if (idle >= kIdleInZone && input.clicks.empty()) {
            const engine::vec2 away(view.player.x - current_->spot.position.x, view.player.z - current_->spot.position.z);
            const float length = glm::length(away);
            stepOut_ = length > 0.05f ? away / length : engine::vec2(0.0f, -1.0f);
            stepOutUntil_ = view.time + kStepOutTime + current_->spot.halfSize.y / 3.0;
            arrivedSince_ = -1.0;
            lastChange_ = view.time;
            walker_.Reset();
            input.joystick = stepOut_;
        }
        return input;
    }
    arrivedSince_ = -1.0;
    input.joystick = walker_.Steer(world, view.player, current_->spot.position,
                                   ZonesToAvoid(view, current_->spot.path));
    return input;
}

}  // namespace autopilot
