#include "app/autopilot/Walker.h"

#include <cmath>
#include <cstring>

#include "app/autopilot/Components.h"
#include "engine/core/World.h"
#include "engine/nav/NavFloor.h"
#include "engine/physics/Collider.h"

namespace autopilot {
namespace {

float FlatDistance(const engine::vec3& a, const engine::vec3& b) {
    return glm::length(engine::vec2(a.x - b.x, a.z - b.z));
}

engine::vec2 Towards(const engine::vec3& from, const engine::vec3& to) {
    const engine::vec2 d(to.x - from.x, to.z - from.z);
    const float length = glm::length(d);
    return length > 1e-4f ? d / length : engine::vec2(0.0f);
}

// A path is worth walking when it ends near the goal.
constexpr float kNearEnough = 1.0f;
// Plans are renewed now and then: things on the floor come and go as zones are bought.
constexpr double kPlanLifetime = 4.0;

}  // namespace

void Walker::Reset() {
    planned_ = false;
    corners_.clear();
    next_ = 0;
    stuck_ = 0;
    sideStepUntil_ = -1.0;
}

void Walker::Hold(const engine::vec3& at, double now) {
    checkpoint_ = at;
    checkpointTime_ = now;
}

bool Walker::BuildGrid(const engine::World& world, const std::vector<engine::NavBox>& avoid) {
    // The floor and the solid things on it, from the world's lists by exact type rather than by a
    // walk over every object (which cost a plan most of its time). The floor is the first enabled
    // one a walk of the active objects would meet; the boxes may come in any order, since each
    // closes its cells whatever the others do.
    const engine::NavFloor* floor = nullptr;
    world.ForEachOfExactType(engine::TypeOf<engine::NavFloor>(), [&](const engine::Component& c) {
        const engine::SceneObject& o = c.Owner();
        if (!c.IsEnabled() || !o.ActiveInHierarchy() || o.IsTemplate()) return;
        if (!floor || WalkBefore(world, c, *floor)) floor = static_cast<const engine::NavFloor*>(&c);
    });
    if (!floor) return false;
    std::vector<engine::NavBox>& boxes = boxes_;
    boxes.assign(avoid.begin(), avoid.end());
    const auto addSolid = [&boxes](const engine::Component& component) {
        const auto& c = static_cast<const engine::Collider&>(component);
        if (c.isTrigger || !c.IsActiveAndEnabled() || c.Owner().IsTemplate() || c.IsOnMovingBody()) return;
        engine::NavBox box;
        c.WorldBounds(box.min, box.max);
        boxes.push_back(box);
    };
    world.ForEachOfExactType(engine::TypeOf<engine::BoxCollider>(), addSolid);
    world.ForEachOfExactType(engine::TypeOf<engine::SphereCollider>(), addSolid);
    world.ForEachOfExactType(engine::TypeOf<engine::CapsuleCollider>(), addSolid);
    // The same floor and the same boxes, to the bit, build the same grid: the last one serves.
    const engine::NavGridSettings settings = floor->Settings();
    static_assert(sizeof(engine::NavGridSettings) == 10 * sizeof(float), "settings compared as their bytes");
    static_assert(sizeof(engine::NavBox) == 6 * sizeof(float), "boxes compared as their bytes");
    const bool same = built_ && std::memcmp(&settings, &builtSettings_, sizeof settings) == 0 &&
                      boxes.size() == builtBoxes_.size() &&
                      (boxes.empty() || std::memcmp(boxes.data(), builtBoxes_.data(), boxes.size() * sizeof(engine::NavBox)) == 0);
    if (!same) {
        grid_.Build(settings, boxes);
        built_ = true;
        builtSettings_ = settings;
        builtBoxes_.assign(boxes.begin(), boxes.end());
    }
    return true;
}

void Walker::Plan(const engine::World& world, const engine::vec3& from, const engine::vec3& goal,
                  const std::vector<engine::NavBox>& avoid) {
    planned_ = true;
    goal_ = goal;
    plannedAt_ = world.time.time;
    corners_.clear();
    next_ = 0;
    ++replans_;
    hasGrid_ = BuildGrid(world, avoid);
    if (!hasGrid_) {
        corners_.push_back(goal);
        return;
    }
    engine::NavPathStatus status = grid_.FindPath(from, goal, corners_);
    const bool usable = status != engine::NavPathStatus::Invalid && !corners_.empty() &&
                        FlatDistance(corners_.back(), goal) < kNearEnough;
    if (!usable && !avoid.empty()) {
        // The zones to keep out of close the way: walk through them rather than not at all.
        hasGrid_ = BuildGrid(world, {});
        corners_.clear();
        status = grid_.FindPath(from, goal, corners_);
    }
    // The goal itself may lie in a closed cell (a zone beside a machine): the last stretch is
    // walked straight.
    if (corners_.empty() || FlatDistance(corners_.back(), goal) > 0.05f) corners_.push_back(goal);
}

engine::vec2 Walker::Steer(const engine::World& world, const engine::vec3& from, const engine::vec3& goal,
                           const std::vector<engine::NavBox>& avoid) {
    const double now = world.time.time;
    if (!planned_ || FlatDistance(goal, goal_) > 0.5f || now - plannedAt_ > kPlanLifetime) {
        const bool fresh = !planned_ || FlatDistance(goal, goal_) > 0.5f;
        Plan(world, from, goal, avoid);
        if (fresh) Hold(from, now);
    }
    if (now < sideStepUntil_) return sideStep_;

    while (next_ + 1 < corners_.size() && FlatDistance(from, corners_[next_]) < kCornerReach) ++next_;
    const engine::vec3 target = next_ < corners_.size() ? corners_[next_] : goal;

    if (FlatDistance(from, checkpoint_) >= kHeadway) {
        Hold(from, now);
        stuck_ = 0;
    } else if (now - checkpointTime_ >= kStuckTime) {
        Hold(from, now);
        ++stuck_;
        if (stuck_ % 2 == 1) {
            Plan(world, from, goal, avoid);
        } else {
            // Left or right of the way ahead, in turn.
            const engine::vec2 ahead = Towards(from, target);
            const float side = (stuck_ / 2) % 2 == 0 ? 1.0f : -1.0f;
            sideStep_ = engine::vec2(-ahead.y, ahead.x) * side;
            if (glm::length(sideStep_) < 0.5f) sideStep_ = engine::vec2(side, 0.0f);
            sideStepUntil_ = now + kSideStepTime;
            ++sideSteps_;
            planned_ = false;
            return sideStep_;
        }
    }
    return Towards(from, next_ < corners_.size() ? corners_[next_] : goal);
}

}  // namespace autopilot
