#include "engine/nav/PathFollower.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"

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
    playing = true;
}

void PathFollower::SetPath(std::shared_ptr<Path> route) {
    path = std::move(route);
    dirty_ = true;
}

void PathFollower::SetPoints(std::vector<vec3> route, bool closedRoute) {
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
        for (const auto& w : waypoints)
            if (SceneObject* o = w.Get()) positions.push_back(o->Position());
        route_.Assign(positions, closed);
    }
}

bool PathFollower::Advance(float dt) {
    if (!playing) return false;
    const Polyline& route = Route();
    if (route.Empty()) return false;
    const float length = route.Length();
    const float before = distanceTravelled;
    distanceTravelled += speed * dt;
    bool completed = false;
    float along = 0.0f;
    if (length <= 0.0f) {
        along = 0.0f;
    } else if (endOfPath == PathEnd::Loop) {
        const float lap = std::floor(distanceTravelled / length);
        completed = lap != std::floor(before / length);
        along = distanceTravelled - lap * length;
    } else {
        if (distanceTravelled >= length) {
            distanceTravelled = length;
            playing = false;
            completed = true;
        } else if (distanceTravelled < 0.0f) {
            distanceTravelled = 0.0f;
        }
        along = distanceTravelled;
    }
    SceneObject& o = Owner();
    o.SetPosition(route.PointAt(along));
    if (faceAlongPath && length > 0.0f) o.SetRotation(LookRotation(route.DirectionAt(along)));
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
