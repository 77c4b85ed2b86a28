#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/autopilot/AutopilotInput.h"
#include "app/autopilot/Errands.h"
#include "app/autopilot/SceneView.h"
#include "app/autopilot/Walker.h"

namespace engine {
class World;
}

namespace autopilot {

// A player that looks at the factory and acts only through the joystick and the buttons. Each
// frame it sees the scene (SceneView), picks the most useful errand (Errands: the tutorial's
// target first, then a small table of jobs), walks there (Walker) and stands in the zone until
// the errand is done, tapping the paint and upgrade buttons where a panel asks for a choice.
//
// It only reads the world. Its decisions depend on the world and on its own memory of earlier
// frames, never on the wall clock or unseeded randomness: the same run gives the same input.
class Autopilot {
public:
    // Standing in a zone with nothing changing this long: the zone is entered again.
    static constexpr double kIdleInZone = 3.0;
    static constexpr double kStepOutTime = 2.5;
    // Taps on one panel are this far apart, so that the panel can answer each.
    static constexpr double kTapInterval = 0.5;
    // A person reacts a few times a second, not every frame: the autopilot looks and decides on
    // every kThinkEvery-th frame and holds the joystick in between.
    static constexpr std::uint64_t kThinkEvery = 2;

    AutopilotInput Decide(const engine::World& world);

    // A dead end: this long with nothing to do (no job offered but waiting at the tutorial's
    // target) and nothing the money pays for.
    static constexpr double kDeadEndTime = 300.0;
    // When each dead end began, in order; a dead end is counted once, when it has lasted
    // kDeadEndTime.
    const std::vector<double>& DeadEnds() const { return deadEnds_; }

    // The errand of the last decision, if any (for a reader of what it is doing).
    const std::optional<Errand>& Current() const { return current_; }
    const Walker& Walking() const { return walker_; }

private:
    AutopilotInput Think(const engine::World& world);
    void NoteIdleness(const SceneView& view, const std::vector<Errand>& offered);
    void Tap(const SceneView& view, AutopilotInput& input);
    // Something a player would notice changed since the last frame.
    bool SceneChanged(const SceneView& view);

    Walker walker_;
    std::optional<Errand> current_;
    double arrivedSince_ = -1.0;
    double lastChange_ = 0.0;
    // Where the autopilot steps out to, to enter the errand's zone again, and until when it tries.
    std::optional<engine::vec3> exit_;
    double exitUntil_ = -1.0;
    double lastTap_ = -1.0;
    int paints_ = 0;
    std::uint64_t signature_ = 0;
    engine::vec2 held_{0.0f};
    double idleSince_ = 0.0;
    bool inDeadEnd_ = false;
    std::vector<double> deadEnds_;
};

}  // namespace autopilot
