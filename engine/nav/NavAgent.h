#pragma once

#include "engine/core/Math.h"
#include "engine/data/Fields.h"
#include "engine/nav/NavGrid.h"
#include "engine/physics/MovingBody.h"

#include <cstdint>
#include <vector>

namespace engine {

// Walks its object over the navigation grid towards a destination. Paths are computed, and the
// object moved, in step 8 of the frame (NavigationSystem::Update); what this component answers
// is the state after the last such step, plus requests made since.
//
// The interface is that of a navigation-mesh agent, so that a mesh could replace the grid
// without touching the callers. Movement is planar: the agent walks in x/z and keeps its own
// height; distances are measured horizontally.
class NavAgent : public MovingBody {
public:
    float speed = 3.5f;          // top speed, m/s
    float acceleration = 8.0f;   // m/s², speeding up and braking
    float angularSpeed = 120.0f; // degrees per second the object turns towards its movement
    float stoppingDistance = 0.0f;
    float radius = 0.5f;        // keeps agents apart; obstacle clearance is the floor's
    bool autoBraking = true;    // slow down so as to stop at the end of the path
    bool updateRotation = true; // turn the object towards its movement
    // While set, the agent brakes to a halt and keeps its path; clearing it walks on.
    bool isStopped = false;

    static void Describe(Fields<NavAgent>& f);

    // Asks for a path to `target` (computed at the next step 8). The same point as the current
    // destination changes nothing, not even after arrival: the path is kept. Points are compared
    // on the ground plane (x and z), as paths are planar; a new height alone is kept as the
    // destination's but starts no search. A disabled or inactive agent refuses (false).
    bool SetDestination(const vec3& target);
    const vec3& Destination() const { return destination_; }

    // True from a SetDestination with a new point until the step 8 that computes it: the same
    // frame when asked before step 8 (frame hooks, routines, tweens, animation behaviours), the
    // next frame when asked later (after-frame hooks) or between frames.
    bool PathPending() const { return pathPending_; }
    // A path is being followed (or waited on); cleared on arrival, ResetPath, Warp and disabling.
    bool HasPath() const { return !corners_.empty(); }
    // Along the path from the agent's position at the last step 8 to its end (the stopping
    // point is stoppingDistance before it). Without a path: the value at arrival (at most
    // stoppingDistance), or 0 after ResetPath, Warp or disabling.
    float RemainingDistance() const { return remaining_; }
    // The agent's own movement along its path at the last step 8 (separation nudges left out);
    // exactly zero once it has arrived.
    const vec3& Velocity() const { return velocity_; }
    // Complete, or Partial when the destination could not be reached and the path leads to the
    // reachable point nearest to it.
    NavPathStatus PathStatus() const { return status_; }
    // The corners still ahead, the next first; the last is the end of the path.
    const std::vector<vec3>& PathCorners() const { return corners_; }
    // The corner walked to now; the agent's position without a path.
    vec3 SteeringTarget() const;
    // Agents held up by others (several sent to one spot, a knot in a narrow place) stop
    // pressing after a second without getting nearer: within 0.1 m of the stopping point they
    // arrive, farther off they wait, keeping the path and standing still, until the way is free.
    // A waiting agent has not arrived. The rules: docs/engine/nav.md, "Separation and crowding".
    bool IsWaiting() const { return waiting_; }

    // Moves the object to the walkable point nearest to `position` at once (keeping the given
    // height) and drops the path. False when the agent is disabled or inactive.
    bool Warp(const vec3& position);
    // Drops the path and the destination; the agent stops where it is.
    void ResetPath();

protected:
    // Enabling (or activating) the agent puts it on the nearest walkable cell at the next step 8;
    // disabling drops its path and stops it.
    void OnActivate() override;
    void OnDeactivate() override;
    void OnDestroy() override;

private:
    friend class NavigationSystem;

    void ClearPath();
    // Step 8: follows the path for dt from `position`, which it advances.
    void Walk(float dt, vec3& position);
    void Arrive(const vec3& position);
    float PathLengthFrom(const vec3& position) const;
    void Turn(float dt, const vec3& direction);

    std::vector<vec3> corners_;
    vec3 segmentStart_{0.0f}; // where the segment to the next corner begins
    vec3 destination_{0.0f};
    vec3 velocity_{0.0f};
    float currentSpeed_ = 0.0f;
    float remaining_ = 0.0f;
    float nudged_ = 0.0f; // separation push since the path was last checked
    // The least remaining distance on this path, and how long it has not improved on it.
    float bestRemaining_ = 0.0f;
    float stuckTime_ = 0.0f;
    NavPathStatus status_ = NavPathStatus::Complete;
    bool hasDestination_ = false;
    bool pathPending_ = false;
    bool needsRepath_ = false; // the system replans on its own (grid rebuilt, pushed off course)
    bool needsPlacement_ = false;
    bool waiting_ = false;
    int systemIndex_ = -1;
    std::uint32_t id_ = 0;
};

} // namespace engine
