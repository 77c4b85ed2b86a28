#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/nav/NavGrid.h"

namespace engine {
class World;
}

namespace autopilot {

// Walks the player to a point with the joystick as a person would: it looks at the walls and the
// solid things on the floor, plans a path around them (on a walkable grid of its own, built from
// what it sees), steers at the next corner, and when it makes no headway for a second it plans
// again, then side-steps.
class Walker {
public:
    // Seconds without headway after which the walker counts as stuck.
    static constexpr double kStuckTime = 1.0;
    // Headway that counts within kStuckTime.
    static constexpr float kHeadway = 0.15f;
    static constexpr double kSideStepTime = 0.5;
    // A corner counts as reached this close.
    static constexpr float kCornerReach = 0.3f;

    // The joystick for this frame towards `goal` from `from`: horizontal along world +x, vertical
    // along world +z, as the player's controller reads it (the camera never turns the controls). `avoid` are boxes on the floor that
    // the path keeps out of when it can (stations that would act on whoever walks through).
    engine::vec2 Steer(const engine::World& world, const engine::vec3& from, const engine::vec3& goal,
                       const std::vector<engine::NavBox>& avoid);
    // Forget the plan (a new errand).
    void Reset();
    // Stands still this frame: the clock of headway starts again when walking resumes.
    void Hold(const engine::vec3& at, double now);

    // Whether the floor at p is open, as far as the last plan saw (true before any plan).
    bool Walkable(const engine::vec3& p) const { return !hasGrid_ || grid_.IsWalkable(p); }

    // The corners still ahead (for tests and a reader of the plan).
    const std::vector<engine::vec3>& Corners() const { return corners_; }
    int Replans() const { return replans_; }
    int SideSteps() const { return sideSteps_; }

private:
    void Plan(const engine::World& world, const engine::vec3& from, const engine::vec3& goal,
              const std::vector<engine::NavBox>& avoid);
    bool BuildGrid(const engine::World& world, const std::vector<engine::NavBox>& avoid);

    engine::NavGrid grid_;
    // The inputs of the grid's last build, and the scratch list of this one's boxes.
    bool built_ = false;
    engine::NavGridSettings builtSettings_;
    std::vector<engine::NavBox> builtBoxes_;
    std::vector<engine::NavBox> boxes_;
    bool hasGrid_ = false;
    bool planned_ = false;
    engine::vec3 goal_{0.0f};
    std::vector<engine::vec3> corners_;
    std::size_t next_ = 0;
    double plannedAt_ = 0.0;

    engine::vec3 checkpoint_{0.0f};
    double checkpointTime_ = 0.0;
    int stuck_ = 0;
    double sideStepUntil_ = -1.0;
    engine::vec2 sideStep_{0.0f};
    int replans_ = 0;
    int sideSteps_ = 0;
};

}  // namespace autopilot
