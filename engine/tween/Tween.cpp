/*
 * Turns calls on a tween or sequence handle into changes to the slot its manager keeps for it. A
 * handle holds only a manager reference, an index and a generation, so each call first gets the
 * manager, then has it match index and generation, and does nothing if either step fails. Setters
 * write straight into the slot found. Changes to loops or ease also take the tween off the fast
 * path, whose entries hold copies of those settings.
 */
#include "engine/tween/Tween.h"

#include "engine/tween/TweenManager.h"
#include "engine/tween/TweenSequence.h"

#include <algorithm>

namespace engine {

template <class Self>
TweenControls<Self>::TweenControls(TweenManager* manager, std::uint32_t index, std::uint32_t generation)
    : manager_(manager), index_(index), generation_(generation) {}

template <class Self> bool TweenControls<Self>::IsActive() const {
    const TweenManager* m = manager_.Get();
    return m && m->IsActive(index_, generation_);
}

// The delay is kept as negative elapsed time: 0.5 stores -0.5, and a negative argument counts as
// 0. Started or owned slots keep their time.
template <class Self> Self& TweenControls<Self>::SetDelay(float seconds) {
    if (TweenManager* m = manager_.Get())
        if (auto* s = m->Find(index_, generation_))
            if (!(s->flags & TweenManager::kStarted) && !(s->flags & TweenManager::kOwned))
                s->elapsed = -static_cast<double>(std::max(0.0f, seconds));
    return Me();
}

template <class Self> Self& TweenControls<Self>::SetLoops(int count, LoopType type) {
    if (TweenManager* m = manager_.Get())
        if (auto* s = m->Find(index_, generation_)) {
            // Any negative count becomes -1 and 0 becomes 1, so the stored value is -1 or at least
            // 1.
            s->loops = count < 0 ? -1 : std::max(1, count);
            s->loopType = type;
            m->LeaveFastPath(*s); // its lane holds the loops it had
        }
    return Me();
}

// Assignment replaces an earlier callback; on an inactive handle `fn` is simply dropped.
template <class Self> Self& TweenControls<Self>::OnUpdate(std::function<void()> fn) {
    if (TweenManager* m = manager_.Get())
        if (auto* s = m->Find(index_, generation_)) m->ExtraOf(*s).onUpdate = std::move(fn);
    return Me();
}

template <class Self> Self& TweenControls<Self>::OnComplete(std::function<void()> fn) {
    if (TweenManager* m = manager_.Get())
        if (auto* s = m->Find(index_, generation_)) m->ExtraOf(*s).onComplete = std::move(fn);
    return Me();
}

template <class Self> void TweenControls<Self>::Kill(bool complete) {
    // Find must succeed first: `ids_` is indexed without a generation check, and its `slot` gives
    // the tween's current place.
    if (TweenManager* m = manager_.Get())
        if (m->Find(index_, generation_)) m->KillSlot(m->ids_[index_].slot, complete);
}

// The member bodies are visible only here and Tween.h declares these instantiations extern, so
// another handle type needs its own line or it won't link.
template class TweenControls<Tween>;
template class TweenControls<TweenSequence>;

// ---------------------------------------------------------------- Tween

Tween& Tween::SetEase(Ease ease) {
    // Zeros also clear a shape set by an earlier call.
    return SetEase(ease, 0.0f, 0.0f);
}

Tween& Tween::SetEase(Ease ease, float amplitude, float period) {
    if (TweenManager* m = manager_.Get())
        if (auto* s = m->Find(index_, generation_)) {
            s->ease = ease;
            s->easeAmplitude = amplitude;
            s->easePeriod = period;
            // Either value being non-zero marks the ease as shaped; the fast path runs default
            // shapes only.
            if (amplitude != 0.0f || period != 0.0f)
                s->flags |= TweenManager::kShapedEase;
            else
                s->flags &= static_cast<std::uint8_t>(~TweenManager::kShapedEase);
            m->LeaveFastPath(*s); // the next pass looks again
        }
    return *this;
}

// Flips only the flag and leaves the stored end value alone, so repeating the call adds nothing.
Tween& Tween::SetRelative(bool relative) {
    if (TweenManager* m = manager_.Get())
        if (auto* s = m->Find(index_, generation_)) {
            if (relative)
                s->flags |= TweenManager::kRelative;
            else
                s->flags &= static_cast<std::uint8_t>(~TweenManager::kRelative);
        }
    return *this;
}

} // namespace engine
