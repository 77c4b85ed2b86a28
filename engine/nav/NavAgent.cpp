#include "engine/nav/NavAgent.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Within this of its stopping point an agent counts as there; the last millimetre would
// otherwise be crept over for many frames under braking.
constexpr float kArriveEpsilon = 1e-3f;
// A destination closer than this to the current one is the same destination.
constexpr float kSameDestination = 1e-3f;

float Distance2D(const vec3& a, const vec3& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

} // namespace

void NavAgent::Describe(Fields<NavAgent>& f) {
    f.Inherit<MovingBody>()
        .Field("speed", &NavAgent::speed)
        .Field("acceleration", &NavAgent::acceleration)
        .Field("angularSpeed", &NavAgent::angularSpeed)
        .Field("stoppingDistance", &NavAgent::stoppingDistance)
        .Field("radius", &NavAgent::radius)
        .Field("autoBraking", &NavAgent::autoBraking)
        .Field("updateRotation", &NavAgent::updateRotation)
        .Field("isStopped", &NavAgent::isStopped)
        .Method("ResetPath", &NavAgent::ResetPath);
}

bool NavAgent::SetDestination(const vec3& target) {
    if (!IsActiveAndEnabled()) return false;
    // Paths are planar, so only the ground position tells destinations apart: a target bobbing in
    // height is the same destination, and asks for no new path.
    if (hasDestination_ && Distance2D(target, destination_) < kSameDestination) {
        destination_.y = target.y;
        return true;
    }
    destination_ = target;
    hasDestination_ = true;
    pathPending_ = true;
    return true;
}

vec3 NavAgent::SteeringTarget() const {
    return corners_.empty() ? Owner().Position() : corners_.front();
}

bool NavAgent::Warp(const vec3& position) {
    if (!IsActiveAndEnabled()) return false;
    vec3 placed = GetWorld().Navigation().NearestWalkable(position);
    placed.y = position.y;
    Owner().SetPosition(placed);
    ClearPath();
    hasDestination_ = false;
    pathPending_ = false;
    needsRepath_ = false;
    // Checked again at the next step, should the grid be rebuilt before it.
    needsPlacement_ = true;
    return true;
}

void NavAgent::ResetPath() {
    ClearPath();
    hasDestination_ = false;
    pathPending_ = false;
    needsRepath_ = false;
}

void NavAgent::ClearPath() {
    corners_.clear();
    velocity_ = vec3(0.0f);
    currentSpeed_ = 0.0f;
    remaining_ = 0.0f;
    nudged_ = 0.0f;
    waiting_ = false;
}

void NavAgent::OnActivate() {
    MovingBody::OnActivate();
    needsPlacement_ = true;
    GetWorld().Navigation().AddAgent(*this);
}

void NavAgent::OnDeactivate() {
    GetWorld().Navigation().RemoveAgent(*this);
    ResetPath();
    MovingBody::OnDeactivate();
}

void NavAgent::OnDestroy() {
    GetWorld().Navigation().RemoveAgent(*this);
    MovingBody::OnDestroy();
}

float NavAgent::PathLengthFrom(const vec3& position) const {
    if (corners_.empty()) return 0.0f;
    float length = Distance2D(position, corners_.front());
    for (std::size_t i = 1; i < corners_.size(); ++i)
        length += Distance2D(corners_[i - 1], corners_[i]);
    return length;
}

void NavAgent::Arrive(const vec3& position) {
    const float left = PathLengthFrom(position);
    ClearPath();
    remaining_ = std::min(left, std::max(0.0f, stoppingDistance));
}

void NavAgent::Walk(float dt, vec3& position) {
    velocity_ = vec3(0.0f);
    if (corners_.empty()) {
        currentSpeed_ = 0.0f;
        return;
    }
    const float toStop = PathLengthFrom(position) - std::max(0.0f, stoppingDistance);
    if (toStop <= kArriveEpsilon) {
        Arrive(position);
        return;
    }
    if (waiting_) {
        currentSpeed_ = 0.0f;
        remaining_ = toStop + std::max(0.0f, stoppingDistance);
        return;
    }
    float wanted = isStopped ? 0.0f : std::max(0.0f, speed);
    if (autoBraking) {
        // The fastest speed that still stops in time when it drops by a·dt every frame from
        // here on: the frames cover dt·(v + (v - a·dt) + ...) ≈ v²/2a + v·dt/2, which must not
        // exceed the distance left. (The continuous v = √(2ad) lags a frame behind and ends
        // with a jolt.)
        const float a = std::max(0.0f, acceleration);
        const float half = 0.5f * a * dt;
        wanted = std::min(wanted, std::sqrt(half * half + 2.0f * a * toStop) - half);
    }
    currentSpeed_ = MoveTowards(currentSpeed_, wanted, std::max(0.0f, acceleration) * dt);
    if (currentSpeed_ <= 0.0f) {
        remaining_ = toStop + std::max(0.0f, stoppingDistance);
        return;
    }
    float step = currentSpeed_ * dt;
    const bool arrives = step >= toStop - kArriveEpsilon;
    if (arrives) step = toStop;

    vec3 direction(0.0f);
    while (step > 0.0f && !corners_.empty()) {
        const vec3& corner = corners_.front();
        const vec2 d(corner.x - position.x, corner.z - position.z);
        const float length = glm::length(d);
        if (length <= step + 1e-6f) {
            if (length > 1e-6f) direction = vec3(d.x, 0.0f, d.y) / length;
            position.x = corner.x;
            position.z = corner.z;
            step -= length;
            if (corners_.size() == 1) break;
            segmentStart_ = corners_.front();
            corners_.erase(corners_.begin());
        } else {
            direction = vec3(d.x, 0.0f, d.y) / length;
            position += direction * step;
            step = 0.0f;
        }
    }
    Turn(dt, direction);
    if (arrives) {
        Arrive(position);
        return;
    }
    velocity_ = direction * currentSpeed_;
    remaining_ = PathLengthFrom(position);
}

void NavAgent::Turn(float dt, const vec3& direction) {
    if (!updateRotation || (direction.x == 0.0f && direction.z == 0.0f)) return;
    const vec3 forward = Owner().Forward();
    const float current =
        (forward.x == 0.0f && forward.z == 0.0f) ? 0.0f : std::atan2(forward.x, forward.z) * kRadToDeg;
    const float target = std::atan2(direction.x, direction.z) * kRadToDeg;
    const float maxTurn = std::max(0.0f, angularSpeed) * dt;
    const float turn = std::clamp(DeltaAngle(current, target), -maxTurn, maxTurn);
    Owner().SetRotation(EulerToQuat(vec3(0.0f, current + turn, 0.0f)));
}

} // namespace engine
