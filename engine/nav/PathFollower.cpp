/*
 * Moves an object along a polyline by summing speed times frame time. Activation adds the follower
 * to the navigation system; deactivation and destruction remove it. Advance gets the polyline from
 * Route, which has TakeUpRoute rebuild it when the source has changed, then turns the sum into a
 * position and facing and returns how often the end was reached.
 */
#include "engine/nav/PathFollower.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/tween/TweenManager.h"

#include <algorithm>

#include <cmath>

namespace engine {

void PathFollower::Describe(Fields<PathFollower>& f) {
    f.Field("path", &PathFollower::path)
        .Field("points", &PathFollower::points)
        .Field("waypoints", &PathFollower::waypoints)
        .Field("closed", &PathFollower::closed)
        .Field("speed", &PathFollower::speed)
        .Field("endOfPath", &PathFollower::endOfPath)
        .EnumNames({"Stop", "Loop"})
        .Field("playing", &PathFollower::playing)
        .Field("faceAlongPath", &PathFollower::faceAlongPath)
        .Field("distanceTravelled", &PathFollower::distanceTravelled)
        .Method("Play", &PathFollower::Play)
        .Method("Stop", &PathFollower::Stop)
        .Method("Restart", &PathFollower::Restart);
}

void PathFollower::Restart() {
    distanceTravelled = 0.0f;
    // Kept equal to distanceTravelled so that Advance does not take the reset for a write from
    // outside.
    shownTravelled_ = 0.0f;
    travelled_ = 0.0;
    playing = true;
}

// The distance travelled is kept, so the object carries on at that distance along the new route;
// Restart begins at its start.
void PathFollower::SetPath(std::shared_ptr<Path> route) {
    path = std::move(route);
    dirty_ = true;
}

void PathFollower::SetPoints(std::vector<vec3> route, bool closedRoute) {
    // TakeUpRoute prefers the asset to points, so it has to go for these points to count.
    path.reset();
    points = std::move(route);
    closed = closedRoute;
    dirty_ = true;
}

const Polyline& PathFollower::Route() {
    const std::size_t sourcePoints = path ? path->points.size() : points.size();
    if (dirty_ || path != routeAsset_ || sourcePoints != routePoints_ || waypoints.size() != routeWaypoints_)
        TakeUpRoute();
    return route_;
}

void PathFollower::TakeUpRoute() {
    dirty_ = false;
    routeAsset_ = path;
    routePoints_ = path ? path->points.size() : points.size();
    routeWaypoints_ = waypoints.size();
    if (path) {
        route_.Assign(path->points, path->closed);
    } else if (!points.empty()) {
        route_.Assign(points, closed);
    } else {
        std::vector<vec3> positions;
        positions.reserve(waypoints.size());
        // Waypoints whose object is gone are skipped, yet routeWaypoints_ holds the full list
        // size, so a gap does not cause a rebuild every step.
        for (const auto& w : waypoints)
            if (SceneObject* o = w.Get()) positions.push_back(o->Position());
        route_.Assign(positions, closed);
    }
}

int PathFollower::Advance(float dt) {
    if (!playing) return 0;
    const Polyline& route = Route();
    if (route.Empty()) return 0;
    if (distanceTravelled != shownTravelled_) travelled_ = distanceTravelled; // set from outside
    const double length = route.Length();
    const double before = travelled_;
    travelled_ += static_cast<double>(speed) * static_cast<double>(dt);
    // The margin of summed frame times, as a distance at this speed.
    const double margin = std::abs(static_cast<double>(speed)) * TweenManager::kTimeEpsilon;
    int completed = 0;
    double along = 0.0;
    if (length <= 0.0) {
        // Nothing to travel: the end is where it starts.
        travelled_ = 0.0;
        playing = false;
        completed = 1;
    } else if (endOfPath == PathEnd::Loop) {
        // Both counts use the same margin, so a lap counted slightly early is not counted again
        // next step. With length 10, going from 8 to 12 gives laps 0 and 1: one completion, 2
        // units along.
        const double lapsBefore = std::floor((before + margin) / length);
        const double laps = std::floor((travelled_ + margin) / length);
        // Bounded, as animation events are, so that a broken frame time cannot call without end.
        if (laps > lapsBefore) completed = static_cast<int>(std::min(laps - lapsBefore, 1000.0));
        // The margin can count a lap just before its end, which makes the difference slightly
        // negative.
        along = std::max(0.0, travelled_ - laps * length);
    } else {
        if (travelled_ + margin >= length) {
            travelled_ = length;
            playing = false;
            completed = 1;
        } else if (travelled_ < 0.0) {
            travelled_ = 0.0;
        }
        along = travelled_;
    }
    // The float copy is stored in both fields; comparing against the double would report rounding
    // as an outside write.
    distanceTravelled = static_cast<float>(travelled_);
    shownTravelled_ = distanceTravelled;
    SceneObject& o = Owner();
    o.SetPosition(route.PointAt(static_cast<float>(along)));
    if (faceAlongPath && length > 0.0) o.SetRotation(LookRotation(route.DirectionAt(static_cast<float>(along))));
    return completed;
}

void PathFollower::OnActivate() {
    GetWorld().Navigation().AddFollower(*this);
}

void PathFollower::OnDeactivate() {
    GetWorld().Navigation().RemoveFollower(*this);
}

void PathFollower::OnDestroy() {
    GetWorld().Navigation().RemoveFollower(*this);
}

} // namespace engine
