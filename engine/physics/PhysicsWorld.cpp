#include "engine/physics/PhysicsWorld.h"

#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterMover.h"
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

bool BoundsOverlap(const vec3& amin, const vec3& amax, const vec3& bmin, const vec3& bmax) {
    return amin.x <= bmax.x && bmin.x <= amax.x && amin.y <= bmax.y && bmin.y <= amax.y && amin.z <= bmax.z &&
           bmin.z <= amax.z;
}

// Compared by bits, so that a shape gone NaN counts as unchanged from one reading to the next.
// A packed shape holds zeros where its kind keeps nothing, so equal shapes are equal bytes.
bool SameShape(const PackedShape& s, const PackedShape& t) {
    static_assert(sizeof(PackedShape) == 16 * sizeof(std::uint32_t), "a packed shape has no padding");
    // Word by word, all at once, rather than through a call of memcmp.
    const auto* a = reinterpret_cast<const unsigned char*>(&s);
    const auto* b = reinterpret_cast<const unsigned char*>(&t);
    std::uint32_t apart = 0;
    for (std::size_t i = 0; i < sizeof(PackedShape); i += sizeof(std::uint32_t)) {
        std::uint32_t x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        apart |= x ^ y;
    }
    return apart == 0;
}

bool Finite(const vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A hint that `p` is read soon; the bodies of a step are scattered over the heap, and asking for
// the next few ahead of time hides most of the wait for memory.
inline void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

std::uint64_t PairKey(std::uint32_t trigger, std::uint32_t other) {
    return (static_cast<std::uint64_t>(trigger) << 32) | other;
}

} // namespace

PhysicsWorld::Event PhysicsWorld::Event::Report(EventKind kind, std::uint64_t key, std::uint32_t place) {
    Event e;
    e.kind = kind;
    e.key = key;
    e.place = place;
    return e;
}

PhysicsWorld::Event PhysicsWorld::Event::Exit(std::uint64_t key, std::uint8_t told, Collider* trigger,
                                              Collider* other) {
    Event e;
    e.kind = EventKind::Exit;
    e.key = key;
    e.told = told;
    e.trigger = trigger;
    e.other = other;
    return e;
}

Collider* PhysicsWorld::Event::Trigger() const {
    return held ? heldTrigger.Get() : trigger;
}

Collider* PhysicsWorld::Event::Other() const {
    return held ? heldOther.Get() : other;
}

void PhysicsWorld::Event::Hold() {
    if (held) return;
    heldTrigger = Ref<Collider>(trigger);
    heldOther = Ref<Collider>(other);
    held = true;
}

PhysicsWorld::PhysicsWorld(World& world) : world_(world) {
    for (CellGrid* grid : {&staticTriggers_, &staticSolids_, &movingTriggers_})
        grid->SetCellSize(cellSize_);
}

PhysicsWorld::~PhysicsWorld() {
    // The world destroys its objects before its services, so nothing should be left; a collider
    // that still is must not point into a freed table.
    for (auto& p : proxies_)
        if (p.collider) p.collider->proxy_ = -1;
}

// ---------------------------------------------------------------- membership

void PhysicsWorld::Add(Collider& c) {
    if (c.proxy_ >= 0 || !c.IsActiveAndEnabled()) return;
    int slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<int>(proxies_.size());
        proxies_.emplace_back();
        bounds_.emplace_back();
        shapes_.emplace_back();
        inputs_.emplace_back();
        near_.emplace_back();
    }
    Proxy& p = proxies_[static_cast<std::size_t>(slot)];
    p = Proxy{};
    bounds_[static_cast<std::size_t>(slot)] = Bounds{};
    inputs_[static_cast<std::size_t>(slot)].state = 0;
    near_[static_cast<std::size_t>(slot)] = Near{};
    p.collider = &c;
    p.id = nextId_++;
    c.proxy_ = slot;
    pending_.push_back(slot);
    ++liveCount_;
}

void PhysicsWorld::Remove(Collider& c) {
    const int slot = c.proxy_;
    if (slot < 0 || static_cast<std::size_t>(slot) >= proxies_.size()) return;
    Proxy& p = proxies_[static_cast<std::size_t>(slot)];
    if (p.collider != &c) return;

    // Exits still waiting in a report list being worked through must not reach the collider
    // by pointer once it is out of the world (it may be destroyed next).
    for (const Dispatching& d : dispatching_)
        for (std::size_t i = *d.at; i < d.events->size(); ++i) {
            Event& e = (*d.events)[i];
            if (e.kind == EventKind::Exit && (e.trigger == &c || e.other == &c)) e.Hold();
        }
    // Its contacts end now, so that nothing reports them again; the exits go out once the
    // tables are consistent, because a listener may add or remove colliders itself.
    std::vector<Event> exits;
    if (!contacts_.empty()) {
        auto end = std::remove_if(contacts_.begin(), contacts_.end(), [&](const Contact& k) {
            if (k.trigger != slot && k.other != slot) return false;
            if (k.told) {
                exits.push_back(Event::Exit(k.key, k.told, k.triggerCollider, k.otherCollider));
                exits.back().Hold();
            }
            return true;
        });
        contacts_.erase(end, contacts_.end());
    }
    if (p.pending) {
        auto it = std::find(pending_.begin(), pending_.end(), slot);
        if (it != pending_.end()) pending_.erase(it);
    } else {
        if (!p.moving) staticsDirty_ = true;
        Unlist(slot);
    }
    p.collider = nullptr;
    p.body = nullptr;
    c.proxy_ = -1;
    freeSlots_.push_back(slot);
    --liveCount_;
    if (!exits.empty()) Dispatch(exits);
}

void PhysicsWorld::FilePending() {
    if (pending_.empty()) return;
    const auto list = std::move(pending_);
    pending_.clear();
    for (int slot : list) {
        Proxy& p = proxies_[static_cast<std::size_t>(slot)];
        if (!p.collider || !p.pending) continue;
        // Read here rather than at activation: a moving body added to the object in the same
        // frame as its collider (in either order) still counts.
        p.body = p.collider->MovingBodyObject();
        p.moving = p.body != nullptr;
        p.mover = dynamic_cast<CharacterMover*>(p.collider) != nullptr;
        int colliders = 0;
        for (const auto& component : p.collider->Owner().Components())
            if (dynamic_cast<const Collider*>(component.get())) ++colliders;
        p.ownsMark = colliders == 1;
        p.pending = false;
        auto& listed = p.moving ? moving_ : statics_;
        p.listIndex = static_cast<int>(listed.size());
        listed.push_back(slot);
        Refresh(slot, true);
        if (!p.moving) staticsDirty_ = true;
        else movingTriggersDirty_ = true;
    }
}

void PhysicsWorld::Unlist(int index) {
    Proxy& p = proxies_[static_cast<std::size_t>(index)];
    if (p.moving) movingTriggersDirty_ = true;
    auto& listed = p.moving ? moving_ : statics_;
    const auto at = static_cast<std::size_t>(p.listIndex);
    if (at < listed.size() && listed[at] == index) {
        listed[at] = listed.back();
        proxies_[static_cast<std::size_t>(listed[at])].listIndex = static_cast<int>(at);
        listed.pop_back();
    }
    p.listIndex = -1;
}

void PhysicsWorld::NoteMoved(Collider& c) {
    const int slot = c.proxy_;
    if (slot < 0 || static_cast<std::size_t>(slot) >= proxies_.size() ||
        proxies_[static_cast<std::size_t>(slot)].pending)
        return;
    Refresh(slot, true);
}

// ---------------------------------------------------------------- broadphase

void PhysicsWorld::SetCellSize(float metres) {
    if (!(metres > 0.0f) || !std::isfinite(metres)) return;
    cellSize_ = metres;
    for (CellGrid* grid : {&staticTriggers_, &staticSolids_, &movingTriggers_})
        grid->SetCellSize(metres);
    staticsDirty_ = true;
    movingTriggersDirty_ = true;
}

namespace {

// The bits in which two values differ (0: equal bit for bit), OR-ed over all their floats.
template <int N> std::uint32_t BitsApart(const glm::vec<N, float>& a, const glm::vec<N, float>& b) {
    std::uint32_t apart = 0;
    for (int i = 0; i < N; ++i)
        apart |= FloatBits(a[i]) ^ FloatBits(b[i]);
    return apart;
}

} // namespace

void PhysicsWorld::Refresh(int index, bool force) {
    const auto at = static_cast<std::size_t>(index);
    Proxy& p = proxies_[at];
    Collider& c = *p.collider;
    const bool trigger = c.isTrigger && !p.mover;
    const SceneObject& object = c.Owner();
    // The mark is taken whatever follows, so that a reading made now is not made again for a
    // move that came before it. A collider sharing its object's mark reads the matrix every time.
    const mat4* moved = p.ownsMark ? object.TakeMoved(SceneObject::MoveMark::Physics) : nullptr;
    // A shape is a function of the matrix and the collider's inputs alone, so an unmoved object
    // and inputs equal by their bits (a NaN included) give the shape and bounds already held.
    Inputs& seen = inputs_[at];
    vec4 extent;
    const bool known = c.ShapeInputs(extent);
    if (!force && !moved && p.ownsMark && known && seen.state != 0 && trigger == p.trigger &&
        (BitsApart(c.center, seen.center) | BitsApart(extent, seen.extent)) == 0)
        return;
    seen.center = c.center;
    seen.extent = extent;
    seen.state = known ? 1 : 0;
    const mat4& matrix = moved ? *moved : object.LocalToWorld();
    const Shape now = c.ShapeAt(matrix);
    const PackedShape packed = PackedShape::Of(now);
    PackedShape& shape = shapes_[at];
    // The grids keep copies of the static shapes (and of the moving triggers'): a change the
    // bounds do not show (a turn, a box resized within them) must reach those too.
    const bool changed = !SameShape(packed, shape) || trigger != p.trigger;
    shape = packed;
    vec3 min, max;
    now.Bounds(min, max);
    if (!Finite(min) || !Finite(max)) {
        // A broken transform touches nothing rather than everything.
        min = vec3(1.0f);
        max = vec3(-1.0f);
    }
    Bounds& bounds = bounds_[at];
    if (changed || min != bounds.min || max != bounds.max) {
        p.changed = true;
        if (!p.moving)
            staticsDirty_ = true;
        else if (trigger || p.trigger)
            movingTriggersDirty_ = true;
    }
    p.trigger = trigger;
    bounds.min = min;
    bounds.max = max;
}

void PhysicsWorld::SweepStatics() {
    // The statics swept are ones nothing else of the step reads, cold in a large factory: the
    // next ones' memory is asked for a few turns ahead.
    const std::size_t n = std::min(statics_.size(), static_cast<std::size_t>(kStaticSweepPerStep));
    // A small level stays in the nearest caches, where the hints cost more than they save.
    const std::size_t fetchTo = statics_.size() >= kFetchAheadFrom ? n : 0;
    auto ahead = [&](std::size_t k) { // k < n <= statics_.size(): wraps at most once
        std::size_t at = sweep_ + k;
        if (at >= statics_.size()) at -= statics_.size();
        return static_cast<std::size_t>(statics_[at]);
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (sweep_ >= statics_.size()) sweep_ = 0;
        if (i + 8 < fetchTo) {
            const std::size_t at = ahead(8);
            Prefetch(&proxies_[at]);
            Prefetch(&inputs_[at]);
            Prefetch(proxies_[at].collider);
        }
        if (i + 4 < fetchTo) proxies_[ahead(4)].collider->Owner().PrefetchTransform();
        Refresh(statics_[sweep_++]);
    }
}

void PhysicsWorld::BuildStaticGrids() {
    if (!staticsDirty_) return;
    staticsDirty_ = false;
    staticTriggers_.Clear();
    staticSolids_.Clear();
    for (int slot : statics_) {
        const Proxy& p = proxies_[static_cast<std::size_t>(slot)];
        const Bounds& b = bounds_[static_cast<std::size_t>(slot)];
        (p.trigger ? staticTriggers_ : staticSolids_).Add(b.min, b.max, slot, p.id);
    }
    staticTriggers_.Build();
    staticSolids_.Build();
    ++staticBuilds_;
    CopyShapes(staticTriggers_, staticTriggerShapes_);
    CopyShapes(staticSolids_, staticSolidShapes_);
}

void PhysicsWorld::CopyShapes(const CellGrid& grid, std::vector<PackedShape>& out) const {
    out.resize(grid.Places());
    grid.ForEachPlace([&](const CellGrid::Entry& e) { out[e.at] = shapes_[static_cast<std::size_t>(e.slot)]; });
}

void PhysicsWorld::OrderMovingByPlace() {
    // Bodies that look in the grids in the order of their cells read the grids' memory nearly
    // in order. Bodies move little between steps, so the order of the last step is almost right
    // and an insertion sort finishes in about one pass; a shuffled list (the first step, a crowd
    // that just joined) is sorted outright instead.
    const float inv = 1.0f / cellSize_;
    order_.clear();
    for (int slot : moving_) {
        const Bounds& b = bounds_[static_cast<std::size_t>(slot)];
        const auto x = static_cast<std::uint32_t>(CellGrid::CellOf(b.min.x, inv)) ^ 0x80000000u;
        const auto z = static_cast<std::uint32_t>(CellGrid::CellOf(b.min.z, inv)) ^ 0x80000000u;
        order_.push_back({(static_cast<std::uint64_t>(x) << 32) | z, slot});
    }
    const std::size_t n = order_.size();
    const std::size_t budget = 4 * n + 64;
    std::size_t shifts = 0;
    for (std::size_t i = 1; i < n && shifts <= budget; ++i)
        for (std::size_t j = i; j > 0 && order_[j].first < order_[j - 1].first && shifts <= budget;
             --j, ++shifts)
            std::swap(order_[j], order_[j - 1]);
    if (shifts > budget) std::sort(order_.begin(), order_.end());
    if (shifts == 0) return;
    for (std::size_t i = 0; i < n; ++i) {
        moving_[i] = order_[i].second;
        proxies_[static_cast<std::size_t>(moving_[i])].listIndex = static_cast<int>(i);
    }
}

void PhysicsWorld::BuildMovingTriggerGrid() {
    movingTriggersDirty_ = false;
    movingTriggers_.Clear();
    for (int slot : moving_) {
        const Proxy& p = proxies_[static_cast<std::size_t>(slot)];
        if (p.trigger) movingTriggers_.Add(bounds_[static_cast<std::size_t>(slot)].min,
                                           bounds_[static_cast<std::size_t>(slot)].max, slot, p.id);
    }
    movingTriggers_.Build();
    ++movingBuilds_;
    CopyShapes(movingTriggers_, movingTriggerShapes_);
    movingTriggerBodies_.resize(movingTriggers_.Places());
    movingTriggers_.ForEachPlace([&](const CellGrid::Entry& e) {
        movingTriggerBodies_[e.at] = proxies_[static_cast<std::size_t>(e.slot)].body;
    });
}

template <class Fn>
void PhysicsWorld::ForEachCandidate(const CellGrid& grid, const std::vector<PackedShape>& shapes, const vec3& min,
                                    const vec3& max, bool ordered, Fn&& fn) {
    // A box seen in several of the query's cells comes once: the few candidates are sorted and
    // the repeats dropped, which reads nothing beyond the grid. Where the grid can meet no box
    // twice and the caller takes them in any order, the sort is left out.
    candidates_.clear();
    grid.ForEachNear(min, max, [&](const CellGrid::Entry& e) {
        if (min.x > e.max.x || e.min.x > max.x || min.z > e.max.y || e.min.y > max.z) return;
        candidates_.push_back(&e);
        // Most callers test its shape next.
        Prefetch(&shapes[e.at]);
    });
    if (candidates_.size() > 1 && (ordered || grid.MayRepeat(min, max))) {
        std::sort(candidates_.begin(), candidates_.end(),
                  [](const CellGrid::Entry* a, const CellGrid::Entry* b) { return a->slot < b->slot; });
        candidates_.erase(std::unique(candidates_.begin(), candidates_.end(),
                                      [](const CellGrid::Entry* a, const CellGrid::Entry* b) {
                                          return a->slot == b->slot;
                                      }),
                          candidates_.end());
    }
    for (const CellGrid::Entry* e : candidates_)
        fn(*e);
}

// ---------------------------------------------------------------- contacts

void PhysicsWorld::Step(float) {
    FilePending();
    SweepStatics();
    FindPairs();
    UpdateContacts();
    // Only a step fills these lists, and no report runs a step, so they hold still meanwhile.
    Dispatch(events_);
    std::size_t hint = 0;
    for (std::uint64_t key : stays_) {
        WarmAhead(hint);
        ReportContact(EventKind::Stay, key, hint);
    }
}

bool PhysicsWorld::NearHeld(const Near& near) const {
    return near.lookedAt != 0 && near.lookedAt + 1 == lookCount_ && near.staticBuilds == staticBuilds_;
}

template <class Fn>
void PhysicsWorld::LookNear(int self, const Bounds& b, const CellGrid& grid, const std::vector<PackedShape>& shapes,
                            Fn&& fn) {
    const Proxy& p = proxies_[static_cast<std::size_t>(self)];
    Near& near = near_[static_cast<std::size_t>(self)];
    const auto from = static_cast<std::uint32_t>(nearNow_.size());
    if (NearHeld(near) && near.trigger == p.trigger && b.min.x >= near.min.x && b.min.z >= near.min.y && b.max.x <= near.max.x &&
        b.max.z <= near.max.y) {
        nearNow_.insert(nearNow_.end(), lastNear_.begin() + near.from, lastNear_.begin() + near.to);
    } else {
        const float margin = kNearMargin * cellSize_;
        const vec3 min = b.min - vec3(margin, 0.0f, margin);
        const vec3 max = b.max + vec3(margin, 0.0f, margin);
        ForEachCandidate(grid, shapes, min, max, false, [&](const CellGrid::Entry& e) { nearNow_.push_back(e); });
        near.min = vec2(min.x, min.z);
        near.max = vec2(max.x, max.z);
        near.staticBuilds = staticBuilds_;
        near.trigger = p.trigger;
    }
    near.from = from;
    near.to = static_cast<std::uint32_t>(nearNow_.size());
    near.lookedAt = lookCount_;
    // The same test as a look in the grid itself makes of each entry it meets.
    for (std::uint32_t k = from; k < near.to; ++k) {
        const CellGrid::Entry& e = nearNow_[k];
        if (b.min.x > e.max.x || e.min.x > b.max.x || b.min.z > e.max.y || e.min.y > b.max.z) continue;
        fn(e);
    }
}

void PhysicsWorld::FindPairs() {
    BuildStaticGrids();
    // Moving triggers are re-read and filed first, since moving solids look for them; each
    // moving solid is then re-read just before it looks, while its data is at hand.
    // (A moving solid made a trigger since the last step is read as a solid, and joins the
    // triggers' grid a step late.)
    const std::size_t count = moving_.size();
    // The hints for memory a few turns ahead, and the order by place that makes the grids' reads
    // nearly sequential, pay only once the bodies and grids outgrow the nearest caches.
    const std::size_t fetchTo = count >= kFetchAheadFrom ? count : 0;
    for (std::size_t i = 0; i < count; ++i) {
        // The triggers' memory a few turns ahead, as in the main loop below.
        if (i + 6 < fetchTo) {
            const Proxy& q = proxies_[static_cast<std::size_t>(moving_[i + 6])];
            if (q.trigger) Prefetch(q.collider);
        }
        if (i + 3 < fetchTo) {
            const Proxy& q = proxies_[static_cast<std::size_t>(moving_[i + 3])];
            if (q.trigger) q.collider->Owner().PrefetchTransform();
        }
        if (proxies_[static_cast<std::size_t>(moving_[i])].trigger) Refresh(moving_[i]);
    }
    if (movingTriggersDirty_) BuildMovingTriggerGrid();
    if (fetchTo) OrderMovingByPlace();
    // A body whose shape has not changed since the last step, among grids that have not been
    // built again since, finds the pairs it found then: they are copied rather than looked for.
    ++lookCount_;
    const bool staticSame = staticBuilds_ == staticBuildsSeen_;
    const bool movingSame = movingBuilds_ == movingBuildsSeen_;
    staticBuildsSeen_ = staticBuilds_;
    movingBuildsSeen_ = movingBuilds_;
    looked_.clear();
    nearNow_.clear();
    for (std::size_t i = 0; i < count; ++i) {
        // The bodies lie all over the heap: ask for the next ones' memory a few turns ahead.
        if (i + 12 < fetchTo) {
            const auto at = static_cast<std::size_t>(moving_[i + 12]);
            Prefetch(&proxies_[at]);
            Prefetch(&bounds_[at]);
            Prefetch(&shapes_[at]);
            Prefetch(&inputs_[at]);
            Prefetch(&near_[at]);
        }
        if (i + 6 < fetchTo) {
            const Collider* ahead = proxies_[static_cast<std::size_t>(moving_[i + 6])].collider;
            Prefetch(ahead);
            Prefetch(&ahead->center);
        }
        if (i + 3 < fetchTo) {
            proxies_[static_cast<std::size_t>(moving_[i + 3])].collider->Owner().PrefetchTransform();
        }
        // And the parts of the grids the bodies a few turns ahead will read, by the bounds of
        // their last step (they move little): the grids outgrow the nearest caches long before
        // the bodies' own data does. A body whose static colliders near it are at hand in its
        // Near reads the shapes of those instead of the static grid.
        // (A look in a static grid reaches a margin further: see LookNear.)
        const vec3 margin(kNearMargin * cellSize_, 0.0f, kNearMargin * cellSize_);
        if (i + 16 < fetchTo) {
            const auto at = static_cast<std::size_t>(moving_[i + 16]);
            const Bounds& q = bounds_[at];
            const bool near = NearHeld(near_[at]);
            if (proxies_[at].trigger) {
                if (!near) staticSolids_.PrefetchBounds(q.min - margin, q.max + margin);
            } else {
                if (!near) staticTriggers_.PrefetchBounds(q.min - margin, q.max + margin);
                movingTriggers_.PrefetchBounds(q.min, q.max);
            }
        }
        if (i + 8 < fetchTo) {
            const auto at = static_cast<std::size_t>(moving_[i + 8]);
            const Bounds& q = bounds_[at];
            const Near& near = near_[at];
            const bool trigger = proxies_[at].trigger;
            const std::vector<PackedShape>& statics = trigger ? staticSolidShapes_ : staticTriggerShapes_;
            if (NearHeld(near)) {
                for (std::uint32_t k = near.from; k < near.to && k < near.from + 8; ++k)
                    Prefetch(&statics[lastNear_[k].at]);
            } else {
                (trigger ? staticSolids_ : staticTriggers_)
                    .PrefetchRuns(q.min - margin, q.max + margin, statics.data(), sizeof(PackedShape));
            }
            if (!trigger)
                movingTriggers_.PrefetchRuns(q.min, q.max, movingTriggerShapes_.data(), sizeof(PackedShape));
        }
        const int self = moving_[i];
        Proxy& p = proxies_[static_cast<std::size_t>(self)];
        if (!p.trigger) Refresh(self);
        const auto from = static_cast<std::uint32_t>(looked_.size());
        if (!p.changed && p.lookedAt != 0 && p.lookedAt + 1 == lookCount_ &&
            (p.trigger ? staticSame : staticSame && movingSame)) {
            looked_.insert(looked_.end(), lastLooked_.begin() + p.pairsFrom, lastLooked_.begin() + p.pairsTo);
        } else if (const Bounds& b = bounds_[static_cast<std::size_t>(self)]; b.max.x >= b.min.x) {
            const Shape shape = shapes_[static_cast<std::size_t>(self)].Unpack();
            const std::vector<PackedShape>* filed = nullptr; // the shapes of the grid being read
            auto consider = [&](const CellGrid::Entry& e) {
                if (!Overlaps(shape, (*filed)[e.at].Unpack())) return;
                if (p.trigger)
                    looked_.push_back({PairKey(p.id, e.id), self, e.slot});
                else
                    looked_.push_back({PairKey(e.id, p.id), e.slot, self});
            };
            // A moving trigger looks for static solids only: moving solids look for it, so each
            // pair is met exactly once (and the pairs' order is their keys', whatever the order
            // they are met in). Static colliders belong to no body, so only a moving
            // trigger can share the looking collider's body.
            filed = p.trigger ? &staticSolidShapes_ : &staticTriggerShapes_;
            LookNear(self, b, p.trigger ? staticSolids_ : staticTriggers_, *filed, consider);
            if (!p.trigger) {
                filed = &movingTriggerShapes_;
                ForEachCandidate(movingTriggers_, *filed, b.min, b.max, false, [&](const CellGrid::Entry& e) {
                    if (movingTriggerBodies_[e.at] != p.body) consider(e);
                });
            }
        }
        p.changed = false;
        p.lookedAt = lookCount_;
        p.pairsFrom = from;
        p.pairsTo = static_cast<std::uint32_t>(looked_.size());
    }
    lastLooked_.swap(looked_);
    lastNear_.swap(nearNow_);
    pairs_.assign(lastLooked_.begin(), lastLooked_.end());
    SortPairs();
}

void PhysicsWorld::SortPairs() {
    // By key, the order of the contact table. A radix sort keeps this linear as crowds grow;
    // bytes that every key shares (the high bytes of small ids) are skipped.
    const std::size_t n = pairs_.size();
    if (n < 64) {
        std::sort(pairs_.begin(), pairs_.end(), [](const Pair& a, const Pair& b) { return a.key < b.key; });
        return;
    }
    sortBuffer_.resize(n);
    std::size_t counts[256];
    for (int shift = 0; shift < 64; shift += 8) {
        std::fill(std::begin(counts), std::end(counts), std::size_t(0));
        for (const Pair& p : pairs_)
            ++counts[(p.key >> shift) & 0xff];
        if (counts[(pairs_[0].key >> shift) & 0xff] == n) continue;
        std::size_t sum = 0;
        for (std::size_t& c : counts) {
            const std::size_t here = c;
            c = sum;
            sum += here;
        }
        for (const Pair& p : pairs_)
            sortBuffer_[counts[(p.key >> shift) & 0xff]++] = p;
        pairs_.swap(sortBuffer_);
    }
}

void PhysicsWorld::UpdateContacts() {
    nextContacts_.clear();
    events_.clear();
    enters_.clear();
    stays_.clear();
    enterPlaces_.clear();
    std::size_t i = 0;
    std::size_t j = 0;
    const bool warm = contacts_.size() >= kFetchAheadFrom;
    while (i < contacts_.size() || j < pairs_.size()) {
        const bool takeOld = j == pairs_.size() || (i < contacts_.size() && contacts_[i].key < pairs_[j].key);
        const bool takeNew = i == contacts_.size() || (j < pairs_.size() && pairs_[j].key < contacts_[i].key);
        if (takeOld) {
            // The contact leaves the table now; its exit waits in the list (see Event).
            const Contact& k = contacts_[i++];
            if (k.told) events_.push_back(Event::Exit(k.key, k.told, k.triggerCollider, k.otherCollider));
        } else if (takeNew) {
            const Pair& n = pairs_[j++];
            Collider* t = proxies_[static_cast<std::size_t>(n.trigger)].collider;
            Collider* o = proxies_[static_cast<std::size_t>(n.other)].collider;
            enterPlaces_.push_back(static_cast<std::uint32_t>(nextContacts_.size()));
            nextContacts_.push_back({n.key, n.trigger, n.other, t, o, nullptr, nullptr, false, false, 0});
            enters_.push_back(n.key);
        } else {
            const Contact& k = contacts_[i++];
            ++j;
            nextContacts_.push_back(k);
            // A side that was never told (its report was cut short) hears the enter first.
            if (k.told == (kTriggerSide | kOtherSide)) {
                stays_.push_back(k.key);
                // Its objects are asked for now, the exits and enters still to go before its
                // report; the rest of what a report reads follows a few stays ahead of it.
                if (warm) {
                    k.triggerObject->PrefetchComponents();
                    k.otherObject->PrefetchComponents();
                }
            } else {
                enterPlaces_.push_back(static_cast<std::uint32_t>(nextContacts_.size() - 1));
                enters_.push_back(k.key);
            }
        }
    }
    contacts_.swap(nextContacts_);
    for (std::size_t e = 0; e < enters_.size(); ++e)
        events_.push_back(Event::Report(EventKind::Enter, enters_[e], enterPlaces_[e]));
}

const PhysicsWorld::Contact* PhysicsWorld::FindContact(std::uint64_t key) const {
    auto it = std::lower_bound(contacts_.begin(), contacts_.end(), key,
                               [](const Contact& c, std::uint64_t k) { return c.key < k; });
    return it != contacts_.end() && it->key == key ? &*it : nullptr;
}

PhysicsWorld::Contact* PhysicsWorld::FindContact(std::uint64_t key) {
    return const_cast<Contact*>(static_cast<const PhysicsWorld*>(this)->FindContact(key));
}

PhysicsWorld::Contact* PhysicsWorld::FindContactFrom(std::size_t& hint, std::uint64_t key) {
    for (std::size_t i = hint; i < contacts_.size() && i < hint + 2; ++i)
        if (contacts_[i].key == key) {
            hint = i;
            return &contacts_[i];
        }
    Contact* c = FindContact(key);
    if (c) hint = static_cast<std::size_t>(c - contacts_.data());
    return c;
}

bool PhysicsWorld::InContact(const Collider& trigger, const Collider& other) const {
    if (trigger.proxy_ < 0 || other.proxy_ < 0) return false;
    const Contact* c = FindContact(PairKey(proxies_[static_cast<std::size_t>(trigger.proxy_)].id,
                                           proxies_[static_cast<std::size_t>(other.proxy_)].id));
    return c && c->told == (kTriggerSide | kOtherSide);
}

void PhysicsWorld::WarmAhead(std::size_t hint) {
    constexpr std::size_t kA = 12, kB = 8, kC = 4;
    // Reports run in the order of the contacts, whose objects lie all over the heap: ask for the
    // objects a few contacts ahead, then for their component lists, then for the components, so
    // that each is at hand when its turn comes.
    if (hint + kA < contacts_.size())
        for (const SceneObject* o : {contacts_[hint + kA].triggerObject, contacts_[hint + kA].otherObject})
            if (o) o->PrefetchComponents(); // the activity flags and the component list
    if (hint + kB < contacts_.size())
        for (const SceneObject* o : {contacts_[hint + kB].triggerObject, contacts_[hint + kB].otherObject})
            if (o) Prefetch(o->Components().data());
    if (hint + kC < contacts_.size())
        for (const SceneObject* o : {contacts_[hint + kC].triggerObject, contacts_[hint + kC].otherObject})
            if (o)
                for (std::size_t k = 0; k < o->Components().size() && k < 3; ++k)
                    Prefetch(o->Components()[k].get());
}

void PhysicsWorld::WarmEvents(const std::vector<Event>& events, std::size_t at) {
    // In four stages, each reading only what the one before asked for: the colliders, their
    // objects' activity and component lists, the lists, the components.
    auto sides = [&](std::size_t k, auto&& fn) {
        if (k >= events.size()) return;
        const Event& e = events[k];
        if (e.kind == EventKind::Exit) {
            // Held exits reach their colliders through handles; they are rare and left cold.
            if (!e.held) fn(e.trigger), fn(e.other);
        } else if (e.place < contacts_.size() && contacts_[e.place].key == e.key) {
            fn(contacts_[e.place].triggerCollider);
            fn(contacts_[e.place].otherCollider);
        }
    };
    sides(at + 12, [](const Collider* c) { Prefetch(c); });
    sides(at + 8, [](const Collider* c) { c->Owner().PrefetchComponents(); });
    sides(at + 4, [](const Collider* c) { Prefetch(c->Owner().Components().data()); });
    sides(at + 2, [](const Collider* c) {
        const auto& list = c->Owner().Components();
        for (std::size_t k = 0; k < list.size() && k < 3; ++k)
            Prefetch(list[k].get());
    });
}

void PhysicsWorld::ReportContact(EventKind kind, std::uint64_t key, std::size_t& hint) {
    // The contact is looked up again before each side: the first side's listeners may have
    // ended it. A contact in the table has both colliders in the world (leaving ends it first).
    for (const std::uint8_t side : {std::uint8_t(kTriggerSide), std::uint8_t(kOtherSide)}) {
        Contact* c = FindContactFrom(hint, key);
        if (!c) return;
        if (kind == EventKind::Enter) {
            if (c->told & side) continue;
            c->told |= side;
            if (!c->triggerObject) {
                c->triggerObject = &c->triggerCollider->Owner();
                c->otherObject = &c->otherCollider->Owner();
                // A collider's own type rarely listens; knowing it lets a report pass it over
                // without reading it.
                c->triggerListens = (c->triggerCollider->Type().hooks & kHookTrigger) != 0;
                c->otherListens = (c->otherCollider->Type().hooks & kHookTrigger) != 0;
            }
        }
        if (side == kTriggerSide)
            Tell(*c->triggerObject, kind, *c->otherCollider,
                 c->triggerListens ? nullptr : c->triggerCollider);
        else
            Tell(*c->otherObject, kind, *c->triggerCollider, c->otherListens ? nullptr : c->otherCollider);
    }
}

void PhysicsWorld::Dispatch(std::vector<Event>& events) {
    // Every report re-reads its contact or colliders: an earlier listener may have ended the
    // contact (its exit then went out at once), removed a collider or deactivated an object.
    std::size_t i = 0;
    dispatching_.push_back({&events, &i});
    std::size_t hint = 0;
    for (; i < events.size(); ++i) {
        WarmEvents(events, i);
        if (events[i].kind != EventKind::Exit) {
            ReportContact(events[i].kind, events[i].key, hint);
            continue;
        }
        const std::uint8_t told = events[i].told;
        Collider* t = events[i].Trigger();
        Collider* o = events[i].Other();
        if (t && o && (told & kTriggerSide)) Tell(t->Owner(), EventKind::Exit, *o);
        // The list is not resized while it is worked through; the event may have been held.
        t = events[i].Trigger();
        o = events[i].Other();
        if (t && o && (told & kOtherSide)) Tell(o->Owner(), EventKind::Exit, *t);
    }
    dispatching_.pop_back();
}

namespace {

void Report(Component& c, int kind, Collider& other) {
    switch (kind) {
    case 0: c.OnTriggerEnter(other); break;
    case 1: c.OnTriggerStay(other); break;
    default: c.OnTriggerExit(other); break;
    }
}

} // namespace

void PhysicsWorld::Tell(SceneObject& object, EventKind kind, Collider& other, const Component* silent) {
    if (!object.ActiveInHierarchy()) return;
    const int k = kind == EventKind::Enter ? 0 : kind == EventKind::Stay ? 1 : 2;
    Component* only = nullptr;
    int count = 0;
    for (const auto& c : object.Components())
        if (c.get() != silent && (c->Type().hooks & kHookTrigger) && c->IsActiveAndEnabled()) {
            if (count++ == 0) only = c.get();
        }
    if (count == 0) return;
    if (count == 1) {
        // Nothing of the object is touched after the one call.
        Report(*only, k, other);
        return;
    }
    // Several listeners: each may remove the others, or the collider, before its turn.
    const std::size_t base = listeners_.size();
    for (const auto& c : object.Components())
        if (c.get() != silent && (c->Type().hooks & kHookTrigger) && c->IsActiveAndEnabled())
            listeners_.emplace_back(c.get());
    const std::size_t end = listeners_.size();
    const Ref<Collider> otherRef(&other);
    for (std::size_t i = base; i < end; ++i) {
        Component* c = listeners_[i].Get();
        Collider* arg = otherRef.Get();
        if (!arg) break;
        if (c && c->IsActiveAndEnabled()) Report(*c, k, *arg);
    }
    listeners_.resize(base);
}

// ---------------------------------------------------------------- queries

void PhysicsWorld::ForEachStaticSolid(const std::function<void(Collider&)>& fn) {
    FilePending();
    std::vector<std::pair<std::uint32_t, Ref<Collider>>> found;
    for (const auto& p : proxies_)
        if (p.collider && !p.moving && !p.mover && !p.collider->isTrigger)
            found.emplace_back(p.id, Ref<Collider>(p.collider));
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [id, ref] : found)
        if (Collider* c = ref.Get(); c && c->IsRegistered()) fn(*c);
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const vec3& point, float radius, bool includeTriggers) {
    FilePending();
    const Shape probe = Shape::Sphere(point, std::fabs(radius));
    vec3 pmin, pmax;
    probe.Bounds(pmin, pmax);
    std::vector<std::pair<std::uint32_t, Collider*>> found;
    for (const auto& p : proxies_) {
        if (!p.collider) continue;
        Collider& c = *p.collider;
        if (!includeTriggers && c.isTrigger && !p.mover) continue;
        // Read where the collider is now, not where the last step saw it.
        const Shape s = c.WorldShape();
        vec3 smin, smax;
        s.Bounds(smin, smax);
        if (BoundsOverlap(pmin, pmax, smin, smax) && Overlaps(probe, s)) found.emplace_back(p.id, &c);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Collider*> out;
    out.reserve(found.size());
    for (auto& f : found)
        out.push_back(f.second);
    return out;
}

// ---------------------------------------------------------------- the character mover

namespace {

// How far the upright capsule (axis through `foot` on the floor plane, radius r, spanning
// y0..y1) must move sideways to leave `s`; false when it does not touch it.
bool Penetration(const PackedShape& s, const vec3& smin, const vec3& smax, vec2 foot, float r, float y0, float y1,
                 vec2 fallback, vec2& push) {
    if (s.kind == Shape::Kind::Box) {
        vec2 c, u, v;
        float hu, hv;
        if (std::fabs(s.Axis(1).y) > 0.999f) {
            // Upright box: its footprint is a rectangle turned about Y.
            const vec3 center = s.Center();
            c = vec2(center.x, center.z);
            const vec3 first = s.Axis(0);
            u = glm::normalize(vec2(first.x, first.z));
            const vec3 third = s.Axis(2);
            v = glm::normalize(vec2(third.x, third.z));
            const vec3 half = s.Half();
            hu = half.x;
            hv = half.z;
        } else {
            // A tilted box stands in by its bounds.
            c = vec2(0.5f * (smin.x + smax.x), 0.5f * (smin.z + smax.z));
            u = vec2(1, 0);
            v = vec2(0, 1);
            hu = 0.5f * (smax.x - smin.x);
            hv = 0.5f * (smax.z - smin.z);
        }
        const vec2 d = foot - c;
        const vec2 q(glm::dot(d, u), glm::dot(d, v));
        const vec2 closest(std::clamp(q.x, -hu, hu), std::clamp(q.y, -hv, hv));
        const vec2 diff = q - closest;
        const float dist2 = glm::dot(diff, diff);
        if (dist2 > 1e-12f) {
            if (dist2 >= r * r) return false;
            const float dist = std::sqrt(dist2);
            const vec2 n = diff / dist;
            push = (u * n.x + v * n.y) * (r - dist);
            return true;
        }
        // The axis is inside the footprint: leave by the nearest side.
        const float px = hu - std::fabs(q.x);
        const float pz = hv - std::fabs(q.y);
        if (px < pz)
            push = u * ((q.x < 0 ? -1.0f : 1.0f) * (px + r));
        else
            push = v * ((q.y < 0 ? -1.0f : 1.0f) * (pz + r));
        return true;
    }
    const vec3 m0(foot.x, y0 + r, foot.y);
    const vec3 m1(foot.x, std::max(y0 + r, y1 - r), foot.y);
    vec3 pm, po;
    const float d2 = ClosestPointsOfSegments(m0, m1, s.A(), s.B(), pm, po);
    const float rs = r + s.Radius();
    if (d2 >= rs * rs) return false;
    const vec3 delta = pm - po;
    const vec2 h(delta.x, delta.z);
    const float hd = glm::length(h);
    const float need = std::sqrt(std::max(0.0f, rs * rs - delta.y * delta.y));
    if (need - hd <= 0.0f) return false;
    const vec2 n = hd > 1e-6f ? h / hd : fallback;
    push = n * (need - hd);
    return true;
}

} // namespace

vec3 PhysicsWorld::Slide(const Shape& capsule, const vec3& displacement) {
    FilePending();
    const float r = capsule.radius;
    // The floor holds the base at y = 0 whatever the vertical part asks.
    const vec3 a = capsule.A();
    const vec3 b = capsule.B();
    const float base = std::min(a.y, b.y) - r;
    const float lift = -base;
    const float y0 = 0.0f;
    const float y1 = std::max(a.y, b.y) + r + lift;
    const vec2 start(capsule.center.x, capsule.center.z);
    const vec2 move(displacement.x, displacement.z);
    if (!std::isfinite(move.x) || !std::isfinite(move.y) || !std::isfinite(lift)) return vec3(0.0f);

    // Obstacles: static solids near the path whose height range meets the capsule's (a floor
    // slab under the base, or a beam above the head, is passed by).
    constexpr float kSkin = 0.01f;
    const vec2 lo = glm::min(start, start + move) - vec2(r + kSkin);
    const vec2 hi = glm::max(start, start + move) + vec2(r + kSkin);
    scratch_.clear();
    BuildStaticGrids();
    // In the order they joined: the pushes out of several solids depend on it.
    ForEachCandidate(staticSolids_, staticSolidShapes_, vec3(lo.x, y0, lo.y), vec3(hi.x, y1, hi.y), true,
                     [&](const CellGrid::Entry& e) {
                         const Bounds& q = bounds_[static_cast<std::size_t>(e.slot)];
                         if (q.max.y > y0 + kSkin && q.min.y < y1 - kSkin) scratch_.push_back(e.slot);
                     });

    vec2 p = start;
    if (!scratch_.empty()) {
        // Steps of at most a quarter radius keep thin walls from being crossed; each push out
        // also takes the part of the remaining steps that points into the wall, so the walk
        // goes on along it.
        const float length = glm::length(move);
        const int steps = std::clamp(static_cast<int>(std::ceil(length / (0.25f * r + 1e-6f))), 1, 256);
        vec2 step = move / static_cast<float>(steps);
        const vec2 fallback = length > 1e-6f ? -move / length : vec2(1.0f, 0.0f);
        for (int i = 0; i < steps; ++i) {
            p += step;
            for (int iteration = 0; iteration < 4; ++iteration) {
                bool pushed = false;
                for (int j : scratch_) {
                    const Bounds& q = bounds_[static_cast<std::size_t>(j)];
                    vec2 push;
                    if (!Penetration(shapes_[static_cast<std::size_t>(j)], q.min, q.max, p, r, y0, y1, fallback, push))
                        continue;
                    p += push;
                    pushed = true;
                    const float pushLength = glm::length(push);
                    if (pushLength > 1e-9f) {
                        const vec2 n = push / pushLength;
                        const float into = glm::dot(step, n);
                        if (into < 0.0f) step -= n * into;
                    }
                }
                if (!pushed) break;
            }
        }
    } else {
        p += move;
    }
    return vec3(p.x - start.x, lift, p.y - start.y);
}

} // namespace engine
