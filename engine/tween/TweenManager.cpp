#include "engine/tween/TweenManager.h"

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/tween/EaseCurve.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {

constexpr double kEps = TweenManager::kTimeEpsilon;
constexpr float kPi = 3.14159265358979f;

// a·(1 − f) + b·f rather than a + (b − a)·f: the first gives exactly b at f = 1 and exactly a at
// f = 0, which is what lets a tween end on its end value to the bit.
inline vec3 Mix(const vec3& a, const vec3& b, float f) {
    return a * (1.0f - f) + b * f;
}
inline vec4 Mix(const vec4& a, const vec4& b, float f) {
    return a * (1.0f - f) + b * f;
}

inline vec4 FromQuat(const quat& q) {
    return vec4(q.x, q.y, q.z, q.w);
}
inline quat ToQuat(const vec4& v) {
    return quat(v.w, v.x, v.y, v.z);
}

// The punch curve: `halfWaves` swings that alternate sides, damped linearly to nothing at the
// end. Swings to the far side are scaled by `elasticity`.
inline float PunchCurve(float f, float halfWaves, float elasticity) {
    const float wave = std::sin(kPi * halfWaves * f);
    return (1.0f - f) * (wave >= 0.0f ? wave : wave * elasticity);
}

// Height above the eased path of a jump: `count` parabolic arcs of height 1 over linear time, so
// the arcs stay even whatever the horizontal ease.
inline float JumpArc(float linear, float count) {
    float u = linear * count;
    u -= std::floor(u);
    return 4.0f * u * (1.0f - u);
}

// A hint to fetch memory that the pass is about to touch; nothing where the compiler has no such hint.
inline void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

inline bool TemplateTarget(const Object* target) {
    if (auto* o = dynamic_cast<const SceneObject*>(target)) return o->IsTemplate();
    if (auto* c = dynamic_cast<const Component*>(target)) return c->Owner().IsTemplate();
    return false;
}

} // namespace

TweenManager::TweenManager(World& world) : world_(world) {}

TweenManager::~TweenManager() = default;

// ---------------------------------------------------------------- creation

std::uint32_t TweenManager::NewSlot(Kind kind, const Object* target, float duration) {
    std::uint32_t id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        id = static_cast<std::uint32_t>(ids_.size());
        ids_.emplace_back();
    }
    const auto index = static_cast<std::uint32_t>(slots_.size());
    Slot& s = slots_.emplace_back();
    plain_.PushBack();
    s.target = RefBase(target);
    s.kind = kind;
    s.duration = duration > 0.0f ? duration : 0.0f;
    s.id = id;
    // A tween made in a frame before the tween pass counts its time from the end of this frame,
    // like a Wait started at the same moment; so it sits out this frame's pass.
    if (world_.InFrame() && lastAdvancedFrame_ != world_.time.frameCount) s.flags |= kFresh;
    IdEntry& e = ids_[id];
    e.slot = index;
    e.live = true;
    return index;
}

Tween TweenManager::MakeTransform(Kind kind, Ref<SceneObject>& target, const vec4& to, float duration) {
    const SceneObject* o = target.Get();
    if (!o || o->IsTemplate()) return {};
    const std::uint32_t index = NewSlot(kind, o, duration);
    Slot& s = slots_[index];
    s.to = to;
    return Tween(this, s.id, ids_[s.id].generation);
}

Tween TweenManager::MakeCustom(Ref<Object>& owner, std::function<vec4()> get,
                               std::function<void(const vec4&)> set, const vec4& to, float duration) {
    const Object* o = owner.Get();
    if (!o || !get || !set || TemplateTarget(o)) return {};
    const std::uint32_t index = NewSlot(Kind::Custom, o, duration);
    slots_[index].to = to;
    Extra& x = ExtraOf(slots_[index]);
    x.get = std::move(get);
    x.set = std::move(set);
    const Slot& s = slots_[index];
    return Tween(this, s.id, ids_[s.id].generation);
}

void TweenManager::LeaveFastPath(Slot& s) {
    s.flags &= static_cast<std::uint8_t>(~kFast);
    const auto index = static_cast<std::size_t>(&s - slots_.data());
    if (plain_.IsPlain(index)) {
        plain_.mode[index] |= PlainTweens::kLeaving;
        // Read by what called (a kill's last write goes by it), and by the pass that takes the
        // tween off; the time stays with the entry until then.
        s.loopsDone = plain_.loopsDone[index];
        ++leaves_;
    }
}

TweenManager::Extra& TweenManager::ExtraOf(Slot& s) {
    LeaveFastPath(s);
    if (s.extra == kNoExtra) {
        if (freeExtra_ != kNoExtra) {
            s.extra = freeExtra_;
            freeExtra_ = extras_[freeExtra_].nextFree;
            extras_[s.extra].nextFree = kNoExtra;
        } else {
            s.extra = static_cast<std::uint32_t>(extras_.size());
            extras_.emplace_back();
        }
    }
    return extras_[s.extra];
}

Tween TweenManager::Position(Ref<SceneObject> target, const vec3& end, float duration) {
    return MakeTransform(Kind::Position, target, vec4(end, 0.0f), duration);
}

Tween TweenManager::LocalPosition(Ref<SceneObject> target, const vec3& end, float duration) {
    return MakeTransform(Kind::LocalPosition, target, vec4(end, 0.0f), duration);
}

Tween TweenManager::Jump(Ref<SceneObject> target, const vec3& end, float power, int numJumps,
                         float duration) {
    Tween t = MakeTransform(Kind::Jump, target, vec4(end, 0.0f), duration);
    if (Slot* s = Find(t.index_, t.generation_)) {
        s->aux0 = power;
        s->aux1 = static_cast<float>(std::max(1, numJumps));
    }
    return t;
}

Tween TweenManager::LocalJump(Ref<SceneObject> target, const vec3& end, float power, int numJumps,
                              float duration) {
    Tween t = MakeTransform(Kind::LocalJump, target, vec4(end, 0.0f), duration);
    if (Slot* s = Find(t.index_, t.generation_)) {
        s->aux0 = power;
        s->aux1 = static_cast<float>(std::max(1, numJumps));
    }
    return t;
}

Tween TweenManager::Rotation(Ref<SceneObject> target, const vec3& eulerDegrees, float duration,
                             RotateMode mode) {
    Tween t = MakeTransform(Kind::Rotation, target, vec4(eulerDegrees, 0.0f), duration);
    if (Slot* s = Find(t.index_, t.generation_))
        if (mode == RotateMode::Full) s->flags |= kFullTurn;
    return t;
}

Tween TweenManager::LocalRotation(Ref<SceneObject> target, const vec3& eulerDegrees, float duration,
                                  RotateMode mode) {
    Tween t = MakeTransform(Kind::LocalRotation, target, vec4(eulerDegrees, 0.0f), duration);
    if (Slot* s = Find(t.index_, t.generation_))
        if (mode == RotateMode::Full) s->flags |= kFullTurn;
    return t;
}

Tween TweenManager::LocalScale(Ref<SceneObject> target, const vec3& end, float duration) {
    return MakeTransform(Kind::LocalScale, target, vec4(end, 0.0f), duration);
}

Tween TweenManager::PunchScale(Ref<SceneObject> target, const vec3& punch, float duration, int vibrato,
                               float elasticity) {
    Tween t = MakeTransform(Kind::PunchScale, target, vec4(punch, 0.0f), duration);
    if (Slot* s = Find(t.index_, t.generation_)) {
        s->aux0 = static_cast<float>(std::max(1, vibrato));
        s->aux1 = std::clamp(elasticity, 0.0f, 1.0f);
    }
    return t;
}

Tween TweenManager::TweenFloat(Ref<Object> owner, std::function<float()> getter,
                               std::function<void(float)> setter, float end, float duration) {
    if (!getter || !setter) return {};
    return MakeCustom(
        owner, [g = std::move(getter)] { return vec4(g(), 0.0f, 0.0f, 0.0f); },
        [s = std::move(setter)](const vec4& v) { s(v.x); }, vec4(end, 0.0f, 0.0f, 0.0f), duration);
}

Tween TweenManager::TweenVec3(Ref<Object> owner, std::function<vec3()> getter,
                              std::function<void(const vec3&)> setter, const vec3& end, float duration) {
    if (!getter || !setter) return {};
    return MakeCustom(
        owner, [g = std::move(getter)] { return vec4(g(), 0.0f); },
        [s = std::move(setter)](const vec4& v) { s(vec3(v)); }, vec4(end, 0.0f), duration);
}

Tween TweenManager::TweenColor(Ref<Object> owner, std::function<Color()> getter,
                               std::function<void(const Color&)> setter, const Color& end, float duration) {
    if (!getter || !setter) return {};
    return MakeCustom(
        owner, [g = std::move(getter)] { return g(); }, [s = std::move(setter)](const vec4& v) { s(v); }, end,
        duration);
}

TweenSequence TweenManager::Sequence(Ref<Object> owner) {
    const Object* o = owner.Get();
    if (owner.IsAssigned() && (!o || TemplateTarget(o))) return {};
    const std::uint32_t index = NewSlot(Kind::Sequence, o, 0.0f);
    ExtraOf(slots_[index]).sequence = std::make_unique<SequenceData>();
    const Slot& s = slots_[index];
    return TweenSequence(this, s.id, ids_[s.id].generation);
}

// ---------------------------------------------------------------- handles

TweenManager::Slot* TweenManager::Find(std::uint32_t index, std::uint32_t generation) {
    if (index >= ids_.size()) return nullptr;
    const IdEntry& e = ids_[index];
    if (!e.live || e.generation != generation) return nullptr;
    return &slots_[e.slot];
}

const TweenManager::Slot* TweenManager::Find(std::uint32_t index, std::uint32_t generation) const {
    return const_cast<TweenManager*>(this)->Find(index, generation);
}

bool TweenManager::IsActive(std::uint32_t index, std::uint32_t generation) const {
    const Slot* s = Find(index, generation);
    if (!s || (s->flags & kDead)) return false;
    if (s->target.IsAssigned() && !s->target.LiveObject()) return false;
    if (s->kind == Kind::Sequence)
        return const_cast<TweenManager*>(this)->SequenceTargetsAlive(ids_[index].slot);
    return true;
}

void TweenManager::Release(Slot& s) {
    s.target.Reset();
    IdEntry& e = ids_[s.id];
    e.live = false;
    if (++e.generation == 0) e.generation = 1;
    freeIds_.push_back(s.id);
    if (s.extra != kNoExtra) {
        Extra& x = extras_[s.extra];
        x = Extra{};
        x.nextFree = freeExtra_;
        freeExtra_ = s.extra;
        s.extra = kNoExtra;
    }
}

void TweenManager::KillChildren(std::uint32_t sequenceSlot) {
    Slot& seq = slots_[sequenceSlot];
    if (seq.extra == kNoExtra || !extras_[seq.extra].sequence) return;
    for (const SequenceItem& item : extras_[seq.extra].sequence->items)
        if (!item.call)
            if (Slot* child = Find(item.index, item.generation)) child->flags |= kDead;
}

void TweenManager::KillSlot(std::uint32_t slotIndex, bool complete) {
    Slot& s = slots_[slotIndex];
    if (s.flags & kDead) return;
    Object* target = s.target.LiveObject();
    if (s.target.IsAssigned() && !target) complete = false; // its target is gone: end silently
    if (s.kind == Kind::Sequence) {
        if (complete) {
            if (!SequenceTargetsAlive(slotIndex)) {
                complete = false;
            } else {
                s.flags |= kStarted;
                SequenceData& data = *extras_[s.extra].sequence;
                const bool backward = s.loopType == LoopType::Yoyo && (s.loopsDone & 1);
                // The end of the current loop, and of the last one when the count is known.
                if (!SequenceGoto(slotIndex, data.prev, backward ? 0.0 : data.duration)) return;
            }
        }
        Slot& seq = slots_[slotIndex];
        if (seq.flags & kDead) return;
        seq.flags |= kDead;
        KillChildren(slotIndex);
        if (complete) CallComplete(slotIndex);
        return;
    }
    const bool owned = s.flags & kOwned;
    s.flags |= kDead;
    LeaveFastPath(s);
    if (!complete || owned) return;
    if (!(s.flags & kStarted)) {
        StartValue(slotIndex, target);
        slots_[slotIndex].flags |= kStarted;
    }
    Slot& k = slots_[slotIndex];
    const int lastLoop = k.loops < 0 ? k.loopsDone : k.loops - 1;
    const bool backward = k.loopType == LoopType::Yoyo && (lastLoop & 1);
    Write(k, target, backward ? 0.0f : 1.0f, backward ? 0.0f : 1.0f);
    CallComplete(slotIndex);
}

int TweenManager::Kill(const Ref<Object>& target, bool complete) {
    const Object* o = target.Get();
    if (!o) return 0;
    // An object's tweens include those of values its components own (a colour, a fill amount).
    const bool object = dynamic_cast<const SceneObject*>(o) != nullptr;
    int count = 0;
    // A completion call may add tweens; those are not the ones asked for.
    const std::size_t n = slots_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Slot& s = slots_[i];
        if (s.flags & (kDead | kOwned)) continue;
        const Object* t = s.target.GetObject();
        bool match = t == o;
        if (!match && object && t && (s.kind == Kind::Custom || s.kind == Kind::Sequence))
            if (const auto* c = dynamic_cast<const Component*>(t)) match = &c->Owner() == o;
        if (!match) continue;
        KillSlot(static_cast<std::uint32_t>(i), complete);
        ++count;
    }
    return count;
}

int TweenManager::ActiveCount() const {
    int count = 0;
    for (std::uint32_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (!(s.flags & (kDead | kOwned)) && IsActive(s.id, ids_[s.id].generation)) ++count;
    }
    return count;
}

void TweenManager::CallUpdate(std::uint32_t slotIndex) {
    const std::uint32_t e = slots_[slotIndex].extra;
    if (e == kNoExtra || !extras_[e].onUpdate) return;
    // A copy: the call may replace its own tween's callbacks.
    auto fn = extras_[e].onUpdate;
    fn();
}

void TweenManager::CallComplete(std::uint32_t slotIndex) {
    const std::uint32_t e = slots_[slotIndex].extra;
    if (e == kNoExtra || !extras_[e].onComplete) return;
    auto fn = extras_[e].onComplete;
    fn();
}

// ---------------------------------------------------------------- values

void TweenManager::StartValue(std::uint32_t slotIndex, Object* target) {
    Slot& s = slots_[slotIndex];
    const bool relative = s.flags & kRelative;
    // Every kind but a custom value and a sequence has a scene object for its target.
    auto* o = s.kind < Kind::Custom ? static_cast<SceneObject*>(target) : nullptr;
    switch (s.kind) {
    case Kind::Position:
    case Kind::Jump: s.from = vec4(o->Position(), 0.0f); break;
    case Kind::LocalPosition:
    case Kind::LocalJump: s.from = vec4(o->LocalPosition(), 0.0f); break;
    case Kind::LocalScale:
    case Kind::PunchScale: s.from = vec4(o->LocalScale(), 0.0f); break;
    case Kind::Rotation:
    case Kind::LocalRotation: {
        const quat q = s.kind == Kind::Rotation ? o->Rotation() : o->LocalRotation();
        const vec3 fromEuler = QuatToEuler(q);
        const vec3 toEuler = relative ? fromEuler + vec3(s.to) : vec3(s.to);
        if (s.flags & kFullTurn) {
            s.from = vec4(fromEuler, 0.0f);
            s.to = vec4(toEuler, 0.0f);
        } else {
            s.from = FromQuat(q);
            quat end = EulerToQuat(toEuler);
            if (glm::dot(q, end) < 0.0f) end = -end; // the same orientation, on the short side
            s.to = FromQuat(end);
        }
        return;
    }
    case Kind::Custom: {
        const vec4 v = extras_[s.extra].get();
        Slot& after = slots_[slotIndex]; // the getter may have added tweens
        after.from = v;
        if (relative) after.to += v;
        return;
    }
    case Kind::Sequence: return;
    }
    if (relative && s.kind != Kind::PunchScale) s.to += s.from;
}

void TweenManager::Write(Slot& s, Object* target, float f, float linear) {
    auto* o = s.kind < Kind::Custom ? static_cast<SceneObject*>(target) : nullptr;
    switch (s.kind) {
    case Kind::Position: o->SetPosition(Mix(vec3(s.from), vec3(s.to), f)); break;
    case Kind::LocalPosition: o->SetLocalPosition(Mix(vec3(s.from), vec3(s.to), f)); break;
    case Kind::Jump:
    case Kind::LocalJump: {
        vec3 p = Mix(vec3(s.from), vec3(s.to), f);
        p.y += s.aux0 * JumpArc(linear, s.aux1);
        if (s.kind == Kind::Jump)
            o->SetPosition(p);
        else
            o->SetLocalPosition(p);
        break;
    }
    case Kind::Rotation:
    case Kind::LocalRotation: {
        quat q;
        if (s.flags & kFullTurn)
            q = EulerToQuat(Mix(vec3(s.from), vec3(s.to), f));
        else if (f >= 1.0f)
            q = ToQuat(s.to);
        else if (f <= 0.0f)
            q = ToQuat(s.from);
        else
            q = glm::slerp(ToQuat(s.from), ToQuat(s.to), f);
        if (s.kind == Kind::Rotation)
            o->SetRotation(q);
        else
            o->SetLocalRotation(q);
        break;
    }
    case Kind::LocalScale: o->SetLocalScale(Mix(vec3(s.from), vec3(s.to), f)); break;
    case Kind::PunchScale: o->SetLocalScale(vec3(s.from) + vec3(s.to) * PunchCurve(f, s.aux0, s.aux1)); break;
    case Kind::Custom: extras_[s.extra].set(Mix(s.from, s.to, f)); break;
    case Kind::Sequence: break;
    }
}

void TweenManager::WriteAt(Slot& s, Object* target, double time) {
    const double d = s.duration;
    const int count = s.loops > 0 ? s.loops : 1;
    int loop = 0;
    float linear = 1.0f;
    if (d > kEps) {
        // Within the margin of either end counts as that end, so that a tween handed over to the
        // next at a boundary leaves exactly its end value, and the next starts from exactly its start.
        if (time < kEps) {
            linear = 0.0f;
        } else if (time + kEps >= d * count) {
            loop = count - 1;
        } else {
            const double t = std::max(0.0, time);
            loop = std::min(count - 1, static_cast<int>(t / d));
            linear = static_cast<float>(std::clamp((t - loop * d) / d, 0.0, 1.0));
        }
    } else if (time < 0.0) {
        linear = 0.0f;
    }
    if (s.loopType == LoopType::Yoyo && (loop & 1)) linear = 1.0f - linear;
    Write(s, target, EaseValue(s.ease, linear, s.easeAmplitude, s.easePeriod), linear);
}

// ---------------------------------------------------------------- the pass

namespace {

// Targets are reached through their handles' anchors, scattered over the heap: the walk fetches
// the anchor some tweens ahead, and the target's first cache line (which holds all a write
// touches) half as far ahead, by the anchor fetched before, so that it does not wait on memory.
// Only hints: a fetch never decides anything. Below kFetchFrom tweens the walk fetches nothing:
// their targets, tombstones and arrays (some 150 bytes a tween, 2.4 MB at 16,384) stay in the
// second-level cache from pass to pass or come quickly enough from the third, and the fetches'
// own instructions cost more than they save (measured at 1,000 tweens: 3.9 ns a tween with
// them, 3.7 without; at 10,000: 4.1 with, 3.9 without; even at 20,000 to 30,000; from 50,000
// on the fetches win, at 100,000 by 1.7 ns).
constexpr std::size_t kAhead = 32;
constexpr std::size_t kFetchFrom = 16384;

// Writes the values of the block's plain tweens from place i on, in creation order, up to the
// first that the general way must take (its value not written by the fast way, its target gone
// or being destroyed, or, with Recheck, taken off the fast way by a call earlier in the block);
// answers that place (m when there is none). It runs no call and changes no array.
template <bool Recheck, bool Fetch>
std::size_t WriteRun(const Anchor* const* anchors, const std::uint8_t* modes, const PlainTweens::Block& block,
                     std::size_t base, std::size_t i, std::size_t m, std::size_t n) {
    // Up to `fetchAll` both fetches ahead fall inside the array; after it they are checked.
    const std::size_t fetchAll = Fetch && n > base + 2 * kAhead ? std::min(m, n - base - 2 * kAhead) : 0;
    for (; i < m; ++i) {
        const std::size_t r = base + i;
        if constexpr (Fetch) {
            if (i < fetchAll) {
                Prefetch(anchors[r + 2 * kAhead]);
                if (const Anchor* ahead = anchors[r + kAhead]) Prefetch(ahead->target);
            } else {
                if (r + 2 * kAhead < n) Prefetch(anchors[r + 2 * kAhead]);
                if (r + kAhead < n)
                    if (const Anchor* ahead = anchors[r + kAhead]) Prefetch(ahead->target);
            }
        }
        const std::int32_t mode = block.write[i];
        if (mode == PlainTweens::kNone) break;
        if constexpr (Recheck)
            if (modes[r] & PlainTweens::kLeaving) break;
        const Anchor* anchor = anchors[r];
        auto* o = static_cast<SceneObject*>(anchor->target);
        if (anchor->dying || !o) break;
        const float* v = block.xyz + 3 * i;
        if (mode == PlainTweens::kLocalScale)
            o->SetLocalScale(vec3(v[0], v[1], v[2]));
        else if (mode == PlainTweens::kLocalPosition || !o->Parent())
            o->SetLocalPosition(vec3(v[0], v[1], v[2]));
        else
            o->SetPosition(vec3(v[0], v[1], v[2]));
    }
    return i;
}

} // namespace


void TweenManager::Advance(float frameTime) {
    lastAdvancedFrame_ = world_.time.frameCount;
    const double dt = static_cast<double>(frameTime);
    // One walk over the tweens in creation order, in blocks: first the plain entries of a block
    // work out this frame's values, in vector code and without touching a target; then the walk
    // over the block writes those values and runs everything else the general way, so that the
    // order of writes is the order in which the tweens were made whichever way each goes, and the
    // values are still in the first-level cache when they are written.
    //
    // Tweens made by calls during the walk start in the next pass. Ended tweens leave in the same
    // walk: the array is compacted in place, keeping creation order, which is the order of writes
    // (a swap with the last would let a later tween write before an earlier one). A slot only
    // ever moves to a place the walk has passed, so the blocks still to come are where they were.
    const std::size_t n = slots_.size();
    std::size_t w = 0;
    auto keepAt = [this, &w](std::size_t r) {
        if (w != r) {
            slots_[w] = std::move(slots_[r]);
            plain_.Move(r, w);
            ids_[slots_[w].id].slot = static_cast<std::uint32_t>(w);
        }
        ++w;
    };
    PlainTweens::Block block;
    for (std::size_t base = 0; base < n; base += PlainTweens::kBlock) {
        const std::size_t m = std::min(PlainTweens::kBlock, n - base);
        plain_.Advance(base, m, dt, block);
        // A call run by the general way further down this block may take later tweens of it
        // off the fast way (a kill, a new ease); until one has, the block's decisions stand.
        const std::uint64_t leavesBefore = leaves_;
        std::size_t i = 0;
        while (i < m) {
            // The common case, in a loop of its own: plain tweens whose value is written. Nothing
            // in it runs a call, so the arrays stay where they are for the whole run; the slots
            // of the run are kept after it, all at once when none has left the array yet in this
            // pass (the usual frame), as then every slot stays where it is.
            const std::size_t from = i;
            const bool recheck = leavesBefore != leaves_;
            const auto run = n < kFetchFrom ? (recheck ? &WriteRun<true, false> : &WriteRun<false, false>)
                                            : (recheck ? &WriteRun<true, true> : &WriteRun<false, true>);
            i = run(plain_.anchor.data(), plain_.mode.data(), block, base, i, m, n);
            if (w == base + from)
                w += i - from;
            else
                for (std::size_t k = from; k < i; ++k)
                    keepAt(base + k);
            if (i == m) break;
            // Everything else, one tween at a time.
            const std::size_t r = base + i;
            ++i;
            bool keep = true;
            if (plain_.mode[r] != PlainTweens::kNone) {
                // It leaves the fast way (it ends, turns in a way the fast way does not, was given
                // a call or an ease, was killed, or its target was destroyed): its slot takes back
                // the time its entry summed and the loops it began, and the general way runs the
                // rest of this frame.
                Slot& s = slots_[r];
                if (!(s.flags & (kDead | kOwned))) {
                    s.elapsed = plain_.elapsed[r];
                    s.loopsDone = plain_.loopsDone[r];
                }
                s.flags &= static_cast<std::uint8_t>(~kFast);
                plain_.Clear(r);
                if (s.flags & kDead)
                    keep = false;
                else if (!(s.flags & kOwned))
                    keep = RunFromLane(static_cast<std::uint32_t>(r));
            } else {
                Slot& s = slots_[r];
                if (s.flags & kDead)
                    keep = false;
                else if (s.flags & kFresh)
                    s.flags &= static_cast<std::uint8_t>(~kFresh);
                else if (!(s.flags & kOwned))
                    keep = Run(static_cast<std::uint32_t>(r), frameTime);
            }
            if (!keep || (slots_[r].flags & kDead)) {
                Release(slots_[r]);
                continue;
            }
            const std::size_t at = w;
            keepAt(r);
            if (slots_[at].flags & kFast) JoinLane(at);
        }
    }
    for (std::size_t r = n; r < slots_.size(); ++r)
        keepAt(r);
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(w), slots_.end());
    plain_.Resize(w);
}

void TweenManager::JoinLane(std::size_t slotIndex) {
    const Slot& s = slots_[slotIndex];
    PlainTweens::Entry e;
    e.mode = s.kind == Kind::LocalScale      ? PlainTweens::kLocalScale
             : s.kind == Kind::LocalPosition ? PlainTweens::kLocalPosition
                                             : PlainTweens::kPosition;
    e.ease = s.ease;
    e.elapsed = s.elapsed;
    e.duration = s.duration;
    e.from = vec3(s.from);
    e.to = vec3(s.to);
    e.loopsDone = s.loopsDone;
    // An incremental loop moves its start and end at every turn: the general way does that, so
    // its entry may begin no loop.
    const std::int32_t cap = s.loopType == LoopType::Incremental
                                 ? (s.loopsDone < PlainTweens::kEndless ? s.loopsDone + 1 : PlainTweens::kEndless)
                             : s.loops < 0 ? PlainTweens::kEndless
                                           : std::max(1, s.loops);
    e.limit = s.loopType == LoopType::Yoyo ? -cap : cap;
    // The slot's handle keeps the anchor for as long as the entry is plain.
    e.anchor = s.target.GetAnchor();
    plain_.Set(slotIndex, e);
}

bool TweenManager::Run(std::uint32_t slotIndex, float frameTime) {
    Slot& s = slots_[slotIndex];
    Object* target = s.target.LiveObject();
    if (!target && s.target.IsAssigned()) {
        // Its target was destroyed: the tween ends without a word.
        s.flags |= kDead;
        if (s.kind == Kind::Sequence) KillChildren(slotIndex);
        return false;
    }
    if (s.kind == Kind::Sequence) return RunSequence(slotIndex, frameTime);

    s.elapsed += static_cast<double>(frameTime);
    if (s.elapsed + kEps < 0.0) return true; // still in its delay
    if (!(s.flags & kStarted)) {
        StartValue(slotIndex, target);
        slots_[slotIndex].flags |= kStarted;
    }
    return Step(slotIndex, target);
}

bool TweenManager::RunFromLane(std::uint32_t slotIndex) {
    Slot& s = slots_[slotIndex];
    Object* target = s.target.LiveObject();
    if (!target && s.target.IsAssigned()) {
        s.flags |= kDead; // its target was destroyed: it ends without a word
        return false;
    }
    return Step(slotIndex, target);
}

bool TweenManager::Step(std::uint32_t slotIndex, Object* target) {
    Slot& s = slots_[slotIndex];
    const double d = s.duration;
    bool done = false;
    if (s.elapsed + kEps >= d) {
        if (s.loops != 1 && d > kEps) {
            while (s.elapsed + kEps >= d && (s.loops < 0 || s.loopsDone + 1 < s.loops)) {
                s.elapsed -= d;
                ++s.loopsDone;
                if (s.loopType == LoopType::Incremental && s.kind != Kind::PunchScale) {
                    if ((s.kind == Kind::Rotation || s.kind == Kind::LocalRotation) &&
                        !(s.flags & kFullTurn)) {
                        const quat from = ToQuat(s.from);
                        const quat to = ToQuat(s.to);
                        s.from = s.to;
                        s.to = FromQuat(glm::normalize(to * glm::inverse(from) * to));
                    } else {
                        const vec4 change = s.to - s.from;
                        s.from = s.to;
                        s.to += change;
                    }
                }
            }
        }
        done = s.elapsed + kEps >= d;
    }
    float linear = done || d <= kEps ? 1.0f : static_cast<float>(std::clamp(s.elapsed / d, 0.0, 1.0));
    if (s.loopType == LoopType::Yoyo && (s.loopsDone & 1)) linear = 1.0f - linear;
    Write(s, target, EaseValue(s.ease, linear, s.easeAmplitude, s.easePeriod), linear);

    if (slots_[slotIndex].extra != kNoExtra) {
        CallUpdate(slotIndex);
        if (slots_[slotIndex].flags & kDead) return false; // the call killed it
    }
    if (done) {
        slots_[slotIndex].flags |= kDead;
        CallComplete(slotIndex);
        return false;
    }
    Slot& running = slots_[slotIndex];
    if (running.kind <= Kind::LocalScale && running.extra == kNoExtra && !(running.flags & kShapedEase) &&
        PlainTweens::Serves(running.ease))
        running.flags |= kFast;
    return true;
}

// ---------------------------------------------------------------- sequences

double TweenManager::SequenceLength(std::uint32_t slotIndex) {
    return extras_[slots_[slotIndex].extra].sequence->duration;
}

bool TweenManager::SequenceTargetsAlive(std::uint32_t slotIndex) {
    const Slot& seq = slots_[slotIndex];
    if (seq.extra == kNoExtra || !extras_[seq.extra].sequence) return true;
    for (const SequenceItem& item : extras_[seq.extra].sequence->items) {
        if (item.call) continue;
        const Slot* child = Find(item.index, item.generation);
        if (child && child->target.IsAssigned() && !child->target.LiveObject()) return false;
    }
    return true;
}

bool TweenManager::RunSequence(std::uint32_t slotIndex, float frameTime) {
    if (!SequenceTargetsAlive(slotIndex)) {
        slots_[slotIndex].flags |= kDead;
        KillChildren(slotIndex);
        return false;
    }
    {
        Slot& s = slots_[slotIndex];
        s.elapsed += static_cast<double>(frameTime);
        if (s.elapsed + kEps < 0.0) return true;
        s.flags |= kStarted;
    }
    const double d = SequenceLength(slotIndex);
    for (;;) {
        Slot& s = slots_[slotIndex];
        SequenceData& data = *extras_[s.extra].sequence;
        const bool lastLoop = d <= kEps || (s.loops >= 0 && s.loopsDone + 1 >= s.loops);
        const bool backward = s.loopType == LoopType::Yoyo && (s.loopsDone & 1);
        if (s.elapsed + kEps < d) {
            const double local = backward ? d - s.elapsed : s.elapsed;
            if (!SequenceGoto(slotIndex, data.prev, local)) return false;
            CallUpdate(slotIndex);
            return !(slots_[slotIndex].flags & kDead);
        }
        const double end = backward ? 0.0 : d;
        if (!SequenceGoto(slotIndex, data.prev, end)) return false;
        Slot& after = slots_[slotIndex];
        if (lastLoop) {
            CallUpdate(slotIndex);
            Slot& seq = slots_[slotIndex];
            if (seq.flags & kDead) return false;
            seq.flags |= kDead;
            KillChildren(slotIndex);
            CallComplete(slotIndex);
            return false;
        }
        after.elapsed -= d;
        ++after.loopsDone;
        if (after.loopType == LoopType::Yoyo) {
            extras_[after.extra].sequence->prev = end;
        } else {
            SequenceRewind(slotIndex);
            extras_[slots_[slotIndex].extra].sequence->prev = -1.0;
        }
    }
}

void TweenManager::SequenceRewind(std::uint32_t slotIndex) {
    // Latest first, so that the earliest tween of a property leaves its start value in place.
    const std::size_t count = extras_[slots_[slotIndex].extra].sequence->items.size();
    for (std::size_t k = count; k-- > 0;) {
        const SequenceItem& item = extras_[slots_[slotIndex].extra].sequence->items[k];
        if (item.call) continue;
        Slot* child = Find(item.index, item.generation);
        if (!child || (child->flags & kDead) || !(child->flags & kStarted)) continue;
        Object* target = child->target.LiveObject();
        if (target) WriteAt(*child, target, 0.0);
    }
}

bool TweenManager::SequenceGoto(std::uint32_t slotIndex, double from, double to) {
    const bool forward = to >= from;
    const std::size_t count = extras_[slots_[slotIndex].extra].sequence->items.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (slots_[slotIndex].flags & kDead) return false;
        SequenceData& data = *extras_[slots_[slotIndex].extra].sequence;
        const std::size_t k = forward ? i : count - 1 - i;
        const SequenceItem& item = data.items[k];
        const double start = item.start;
        const double end = item.start + item.length;
        const std::int32_t loop = slots_[slotIndex].loopsDone;
        if (item.call) {
            const bool crossed = forward ? (start > from + kEps && start <= to + kEps)
                                         : (start < from - kEps && start >= to - kEps);
            if (crossed && item.crossedIn != loop) {
                data.items[k].crossedIn = loop;
                auto fn = item.call; // the call may add to this sequence
                fn();
            }
            continue;
        }
        const bool touched =
            forward ? (end > from + kEps && start <= to + kEps) : (start < from - kEps && end >= to - kEps);
        if (!touched) continue;
        const std::uint32_t childIndex = item.index;
        const std::uint32_t generation = item.generation;
        Slot* child = Find(childIndex, generation);
        if (!child || (child->flags & kDead)) continue;
        Object* target = child->target.LiveObject();
        if (!target && child->target.IsAssigned()) continue;
        if (!(child->flags & kStarted)) {
            StartValue(ids_[childIndex].slot, target);
            child = Find(childIndex, generation);
            child->flags |= kStarted;
        }
        const bool reachedEnd = forward && to + kEps >= end;
        double local = to - start;
        if (reachedEnd)
            local = item.length;
        else if (!forward && to - kEps <= start)
            local = 0.0;
        WriteAt(*child, target, local);
        const bool completes = reachedEnd && item.crossedIn != loop;
        if (completes) data.items[k].crossedIn = loop;
        const std::uint32_t childSlot = ids_[childIndex].slot;
        CallUpdate(childSlot);
        if (completes && Find(childIndex, generation)) CallComplete(ids_[childIndex].slot);
    }
    if (slots_[slotIndex].flags & kDead) return false;
    extras_[slots_[slotIndex].extra].sequence->prev = to;
    return true;
}

} // namespace engine
