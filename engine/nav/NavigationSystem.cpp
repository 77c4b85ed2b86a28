#include "engine/nav/NavigationSystem.h"

#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/PathFollower.h"
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace engine {

namespace {

// Separation removes this fraction of an overlap per second from each side (capped per step),
// so two overlapping agents part smoothly over a few frames instead of jumping apart.
constexpr float kSeparationRate = 10.0f;
constexpr float kMaxSeparationGain = 0.5f;
// An agent held off its destination by others waits after this long without getting this much
// nearer; agents closer than this beyond their radii touch.
constexpr float kWaitAfter = 1.0f;
constexpr float kProgress = 0.01f;
constexpr float kTouch = 0.05f;
// Held off this close to its stopping point, an agent counts as having arrived there.
constexpr float kCloseEnough = 0.1f;
// Cells a search back onto the path may expand before the agent plans afresh instead.
constexpr int kRejoinSearch = 256;

float Length2D(float x, float z) {
    return std::sqrt(x * x + z * z);
}

vec3 FallbackDirection(std::uint32_t lo, std::uint32_t hi) {
    // Two agents on the very same spot part along a direction fixed by their ids, so that runs
    // repeat exactly.
    const double turn =
        std::fmod(static_cast<double>(lo) * 0.6180339887 + static_cast<double>(hi) * 0.4142135623, 1.0);
    const float angle = static_cast<float>(turn * 6.283185307179586);
    return vec3(std::cos(angle), 0.0f, std::sin(angle));
}

// An agent walking into another also steps to its right (of its movement), so that two agents
// meeting head on, or one walking at another that stands in its way, pass each other instead of
// pressing along the line between them for ever. One standing at the walker's destination is
// pushed aside instead: the walker still gets where it was sent.
vec3 Sidestep(const NavAgent& agent, const vec3& towardsOther, const vec3& otherPosition, float reach) {
    const vec3& v = agent.Velocity();
    if (v.x * towardsOther.x + v.z * towardsOther.z <= 0.0f || !agent.HasPath()) return vec3(0.0f);
    const vec3& end = agent.PathCorners().back();
    if (Length2D(end.x - otherPosition.x, end.z - otherPosition.z) < reach) return vec3(0.0f);
    const float length = Length2D(v.x, v.z);
    return vec3(v.z, 0.0f, -v.x) / length;
}

std::uint32_t BucketOf(int x, int z, std::size_t mask) {
    const std::uint32_t h =
        static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(z) * 19349663u;
    return h & static_cast<std::uint32_t>(mask);
}

} // namespace

NavigationSystem::NavigationSystem(World& world) : world_(world) {}

NavigationSystem::~NavigationSystem() = default;

void NavigationSystem::OnSceneLoaded() {
    RebuildGrid();
}

void NavigationSystem::RebuildGrid() {
    gridDirty_ = false;
    NavFloor* floor = nullptr;
    std::vector<NavFloor*> floors;
    for (SceneObject* root : world_.Roots()) {
        if (!root->ActiveInHierarchy()) continue;
        floors.clear();
        root->GetComponentsInChildren<NavFloor>(floors);
        for (NavFloor* f : floors)
            if (f->IsEnabled()) {
                floor = f;
                break;
            }
        if (floor) break;
    }
    if (!floor) {
        hasGrid_ = false;
        grid_ = NavGrid();
    } else {
        std::vector<NavBox> boxes;
        std::vector<Collider*> colliders;
        for (SceneObject* root : world_.Roots())
            if (root->ActiveInHierarchy()) root->GetComponentsInChildren<Collider>(colliders);
        for (Collider* c : colliders) {
            if (c->isTrigger || !c->IsEnabled() || c->IsOnMovingBody()) continue;
            NavBox box;
            c->WorldBounds(box.min, box.max);
            boxes.push_back(box);
        }
        grid_.Build(floor->Settings(), boxes);
        hasGrid_ = true;
    }
    // Where agents stand and the paths they follow were made for the old grid.
    for (auto& ref : agents_) {
        NavAgent* a = ref.Get();
        if (!a) continue;
        a->needsPlacement_ = true;
        if (a->hasDestination_ && (a->HasPath() || a->pathPending_)) a->needsRepath_ = true;
    }
}

bool NavigationSystem::IsWalkable(const vec3& p) const {
    return !hasGrid_ || grid_.IsWalkable(p);
}

vec3 NavigationSystem::NearestWalkable(const vec3& p) const {
    vec3 q;
    if (!hasGrid_ || !grid_.NearestWalkable(p, q)) return p;
    return vec3(q.x, p.y, q.z);
}

bool NavigationSystem::LineOfSight(const vec3& a, const vec3& b) const {
    return !hasGrid_ || grid_.LineOfSight(a, b);
}

NavPathStatus NavigationSystem::CalculatePath(const vec3& from, const vec3& to, std::vector<vec3>& corners) {
    if (hasGrid_) return grid_.FindPath(from, to, corners);
    corners.assign(1, to);
    return NavPathStatus::Complete;
}

void NavigationSystem::AddAgent(NavAgent& agent) {
    if (agent.systemIndex_ >= 0) return;
    agent.systemIndex_ = static_cast<int>(agents_.size());
    agent.id_ = nextAgentId_++;
    agents_.emplace_back(&agent);
}

void NavigationSystem::RemoveAgent(NavAgent& agent) {
    const int index = agent.systemIndex_;
    if (index < 0 || static_cast<std::size_t>(index) >= agents_.size()) return;
    agent.systemIndex_ = -1;
    const std::size_t i = static_cast<std::size_t>(index);
    if (i + 1 != agents_.size()) {
        agents_[i] = std::move(agents_.back());
        if (NavAgent* moved = agents_[i].Get()) moved->systemIndex_ = index;
    }
    agents_.pop_back();
}

void NavigationSystem::AddFollower(PathFollower& follower) {
    if (follower.systemIndex_ >= 0) return;
    follower.systemIndex_ = static_cast<int>(followers_.size());
    followers_.emplace_back(&follower);
}

void NavigationSystem::RemoveFollower(PathFollower& follower) {
    const int index = follower.systemIndex_;
    if (index < 0 || static_cast<std::size_t>(index) >= followers_.size()) return;
    follower.systemIndex_ = -1;
    const std::size_t i = static_cast<std::size_t>(index);
    if (i + 1 != followers_.size()) {
        followers_[i] = std::move(followers_.back());
        if (PathFollower* moved = followers_[i].Get()) moved->systemIndex_ = index;
    }
    followers_.pop_back();
}

void NavigationSystem::Update(float frameTime) {
    if (gridDirty_) RebuildGrid();
    UpdateAgents(frameTime);
    UpdateFollowers(frameTime);
}

vec3 NavigationSystem::ConstrainMove(const vec3& from, const vec3& to) const {
    if (!hasGrid_ || grid_.IsWalkable(to)) return to;
    const vec3 alongX(to.x, to.y, from.z);
    if (grid_.IsWalkable(alongX)) return alongX;
    const vec3 alongZ(from.x, to.y, to.z);
    if (grid_.IsWalkable(alongZ)) return alongZ;
    return from;
}

void NavigationSystem::UpdateAgents(float dt) {
    bodies_.clear();
    for (auto& ref : agents_) {
        NavAgent* a = ref.Get();
        if (!a || a->IsBeingDestroyed()) continue;
        vec3 position = a->Owner().Position();
        if (a->needsPlacement_) {
            a->needsPlacement_ = false;
            position = NearestWalkable(position);
        }
        if (a->pathPending_ || a->needsRepath_) {
            if (a->hasDestination_) {
                a->status_ = CalculatePath(position, a->destination_, a->corners_);
                ++pathsComputed_;
                a->segmentStart_ = position;
                a->remaining_ = a->PathLengthFrom(position);
            }
            a->pathPending_ = false;
            a->needsRepath_ = false;
            a->nudged_ = 0.0f;
            a->bestRemaining_ = a->remaining_;
            a->stuckTime_ = 0.0f;
            a->waiting_ = false;
        }
        const vec3 before = position;
        a->Walk(dt, position);
        // Pushed a little off its path, an agent walking straight at its next corner may clip a
        // closed cell by an obstacle's corner: it slides along instead and finds its path again.
        if (hasGrid_ && !grid_.IsWalkable(position)) {
            position = ConstrainMove(before, position);
            if (a->HasPath()) Rejoin(*a, position);
        }
        vec2 heading(0.0f);
        if (a->HasPath()) {
            const vec2 toCorner(a->corners_.front().x - position.x, a->corners_.front().z - position.z);
            const float length = glm::length(toCorner);
            if (length > 1e-6f) heading = toCorner / length;
        }
        bodies_.push_back({a, position, vec3(0.0f), 0, 0, heading, false, false});
    }

    hashMask_ = 0; // set again if Separate builds its hash this step
    Separate(dt);

    const float recheck = hasGrid_ ? grid_.CellSize() * 0.5f : 0.0f;
    for (Body& b : bodies_) {
        NavAgent* a = b.agent;
        vec3 position = b.position;
        if (b.push.x != 0.0f || b.push.z != 0.0f) {
            const vec3 moved = ConstrainMove(position, position + b.push);
            a->nudged_ += glm::distance(moved, position);
            position = moved;
            if (a->HasPath()) {
                // Pushed far enough to have lost sight of the corner it walks to: back onto the
                // path rather than slide along a wall.
                if (hasGrid_ && a->nudged_ > recheck) {
                    a->nudged_ = 0.0f;
                    if (!grid_.LineOfSight(position, a->corners_.front())) Rejoin(*a, position);
                }
                a->remaining_ = a->PathLengthFrom(position);
            }
        }
        if (a->waiting_) {
            if (!b.givesWay && !DestinationTaken(static_cast<std::size_t>(&b - bodies_.data()))) {
                a->waiting_ = false;
                a->bestRemaining_ = a->remaining_;
                a->stuckTime_ = 0.0f;
            }
        } else if (a->HasPath() && !a->isStopped) {
            if (a->remaining_ < a->bestRemaining_ - kProgress) {
                a->bestRemaining_ = a->remaining_;
                a->stuckTime_ = 0.0f;
            } else if (b.blocked) {
                a->stuckTime_ += dt;
                if (a->stuckTime_ >= kWaitAfter) {
                    if (a->remaining_ - std::max(0.0f, a->stoppingDistance) <= kCloseEnough) {
                        a->Arrive(position);
                    } else {
                        a->waiting_ = true;
                        a->currentSpeed_ = 0.0f;
                        a->velocity_ = vec3(0.0f);
                    }
                }
            } else {
                a->stuckTime_ = 0.0f;
            }
        }
        a->Owner().SetPosition(position);
    }
}

void NavigationSystem::Separate(float dt) {
    const std::size_t n = bodies_.size();
    if (n < 2) return;
    float maxRadius = 0.0f;
    for (const Body& b : bodies_)
        maxRadius = std::max(maxRadius, b.agent->radius);
    if (maxRadius <= 0.0f) return;

    // A spatial hash of cells two radii wide: each agent meets only the agents of the 3 x 3
    // cells around its own, so a step costs in proportion to the number of agents.
    const float cell = 2.0f * maxRadius + kTouch;
    std::size_t buckets = 16;
    while (buckets < 2 * n)
        buckets *= 2;
    const std::size_t mask = buckets - 1;
    hashCell_ = cell;
    hashMask_ = mask;
    bucketHead_.assign(buckets, -1);
    bucketNext_.assign(n, -1);
    for (std::size_t i = 0; i < n; ++i) {
        Body& b = bodies_[i];
        b.cellX = static_cast<int>(std::floor(b.position.x / cell));
        b.cellZ = static_cast<int>(std::floor(b.position.z / cell));
        const std::uint32_t h = BucketOf(b.cellX, b.cellZ, mask);
        bucketNext_[i] = bucketHead_[h];
        bucketHead_[h] = static_cast<int>(i);
    }

    const float gain = std::min(kMaxSeparationGain, kSeparationRate * dt);
    for (std::size_t i = 0; i < n; ++i) {
        Body& bi = bodies_[i];
        const float ri = std::max(0.0f, bi.agent->radius);
        for (int dz = -1; dz <= 1; ++dz) {
            for (int dx = -1; dx <= 1; ++dx) {
                const int cx = bi.cellX + dx;
                const int cz = bi.cellZ + dz;
                for (int j = bucketHead_[BucketOf(cx, cz, mask)]; j >= 0;
                     j = bucketNext_[static_cast<std::size_t>(j)]) {
                    const std::size_t uj = static_cast<std::size_t>(j);
                    if (uj <= i) continue;
                    Body& bj = bodies_[uj];
                    // Other cells may share the bucket; each pair counts once, from its own cell.
                    if (bj.cellX != cx || bj.cellZ != cz) continue;
                    const float minDistance = ri + std::max(0.0f, bj.agent->radius);
                    const vec3 d(bi.position.x - bj.position.x, 0.0f, bi.position.z - bj.position.z);
                    const float distanceSq = d.x * d.x + d.z * d.z;
                    const float touching = minDistance + kTouch;
                    if (distanceSq >= touching * touching) continue;
                    const std::uint32_t idI = bi.agent->id_;
                    const std::uint32_t idJ = bj.agent->id_;
                    Meet(bi, bj, d, distanceSq);
                    Meet(bj, bi, -d, distanceSq);
                    if (distanceSq >= minDistance * minDistance) continue;
                    const float distance = std::sqrt(distanceSq);
                    vec3 away;
                    if (distance > 1e-5f) {
                        away = d / distance;
                    } else {
                        away = FallbackDirection(std::min(idI, idJ), std::max(idI, idJ));
                        if (idI > idJ) away = -away;
                    }
                    const float overlap = (minDistance - distance) * gain;
                    bi.push +=
                        away * overlap + Sidestep(*bi.agent, -away, bj.position, minDistance) * overlap;
                    bj.push += Sidestep(*bj.agent, away, bi.position, minDistance) * overlap - away * overlap;
                }
            }
        }
    }
    // In a dense crowd the pushes add up; no agent is shoved more than its radius in one step.
    for (Body& b : bodies_) {
        const float limit = std::max(0.0f, b.agent->radius);
        const float length = glm::length(b.push);
        if (length > limit && length > 0.0f) b.push *= limit / length;
    }
}

void NavigationSystem::Rejoin(NavAgent& a, const vec3& position) {
    // The segment it was on crosses open cells only: a point of it a little ahead, or else the
    // nearest, is usually in sight and leads back onto the path; failing that, a short search
    // finds the way to the nearest. Only when that fails too does the agent plan afresh, which on
    // a large floor costs far more.
    const vec3 from = a.segmentStart_;
    const vec3 to = a.corners_.front();
    const vec2 ab(to.x - from.x, to.z - from.z);
    const float length = glm::length(ab);
    float t = 0.0f;
    if (length > 1e-6f)
        t = std::clamp(glm::dot(vec2(position.x - from.x, position.z - from.z), ab) / (length * length), 0.0f,
                       1.0f);
    auto at = [&](float u) { return vec3(from.x + ab.x * u, to.y, from.z + ab.y * u); };
    for (const float ahead : {1.0f, 0.0f}) {
        const float u = length > 1e-6f ? std::min(1.0f, t + ahead / length) : 1.0f;
        const vec3 q = at(u);
        if (u < 1.0f && grid_.IsWalkable(q) && grid_.LineOfSight(position, q)) {
            // q lies on the segment, which therefore still begins where it did.
            a.corners_.insert(a.corners_.begin(), q);
            return;
        }
    }
    const vec3 nearest = at(t);
    if (grid_.IsWalkable(nearest) &&
        grid_.FindPath(position, nearest, rejoin_, kRejoinSearch) == NavPathStatus::Complete) {
        a.corners_.insert(a.corners_.begin(), rejoin_.begin(), rejoin_.end());
        a.segmentStart_ = position;
        return;
    }
    a.needsRepath_ = true;
}

bool NavigationSystem::HasRightOfWay(const NavAgent& a, const NavAgent& b) {
    // Between two waiting agents, the one nearer its destination goes on first (on a tie, the one
    // enabled first), so that a knot of waiting agents unties one agent at a time.
    if (a.remaining_ != b.remaining_) return a.remaining_ < b.remaining_;
    return a.id_ < b.id_;
}

void NavigationSystem::Meet(Body& self, const Body& other, const vec3& fromOther, float distanceSq) {
    // Whether `other` is ahead: within 60 degrees of where `self` is heading (on the same spot
    // counts as ahead).
    if (self.heading.x == 0.0f && self.heading.y == 0.0f) return;
    const float along = -(self.heading.x * fromOther.x + self.heading.y * fromOther.z);
    if (distanceSq > 1e-10f && along <= 0.5f * std::sqrt(distanceSq)) return;
    self.blocked = true;
    if (!other.agent->waiting_ || HasRightOfWay(*other.agent, *self.agent)) self.givesWay = true;
}

bool NavigationSystem::DestinationTaken(std::size_t i) const {
    const Body& b = bodies_[i];
    if (!b.agent->HasPath() || hashMask_ == 0) return false;
    const vec3& end = b.agent->PathCorners().back();
    const int ex = static_cast<int>(std::floor(end.x / hashCell_));
    const int ez = static_cast<int>(std::floor(end.z / hashCell_));
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx)
            for (int j = bucketHead_[BucketOf(ex + dx, ez + dz, hashMask_)]; j >= 0;
                 j = bucketNext_[static_cast<std::size_t>(j)]) {
                const std::size_t uj = static_cast<std::size_t>(j);
                if (uj == i) continue;
                const Body& o = bodies_[uj];
                // A waiting agent without the right of way does not hold this one back.
                if (o.agent->waiting_ && !HasRightOfWay(*o.agent, *b.agent)) continue;
                const float reach = std::max(0.0f, b.agent->radius) + std::max(0.0f, o.agent->radius);
                if (Length2D(o.position.x - end.x, o.position.z - end.z) < reach) return true;
            }
    return false;
}

void NavigationSystem::UpdateFollowers(float dt) {
    // Callbacks run after every follower has moved, from a list of their own: they may start,
    // stop or destroy followers freely.
    completedFollowers_.clear();
    for (auto& ref : followers_) {
        PathFollower* f = ref.Get();
        if (!f || f->IsBeingDestroyed()) continue;
        const int laps = f->Advance(dt);
        if (laps > 0 && f->onComplete) completedFollowers_.push_back({Ref<PathFollower>(f), laps});
    }
    // A call may destroy or stop any follower, so each is looked up again before each call; one
    // stopped by its own call hears of no further laps.
    for (std::size_t i = 0; i < completedFollowers_.size(); ++i) {
        const Ref<PathFollower> ref = completedFollowers_[i].follower;
        for (int lap = 0; lap < completedFollowers_[i].laps; ++lap) {
            PathFollower* f = ref.Get();
            if (!f || f->IsBeingDestroyed() || !f->onComplete || (lap > 0 && !f->playing)) break;
            const std::function<void()> fn = f->onComplete;
            fn();
        }
    }
    completedFollowers_.clear();
}

} // namespace engine
