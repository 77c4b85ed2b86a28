#pragma once

#include "engine/core/Ref.h"
#include "engine/tween/Ease.h"

#include <cstdint>
#include <functional>

namespace engine {

class TweenManager;
class Tween;
class TweenSequence;

enum class LoopType : std::uint8_t {
    Restart,     // every loop runs from the start value to the end value again
    Yoyo,        // every other loop runs back from the end value to the start value
    Incremental, // every loop carries on from where the previous ended, by the same change
};

enum class RotateMode : std::uint8_t {
    Shortest, // turns the short way to the target orientation (at most 180 degrees)
    Full,     // turns through the written Euler angles: 360 about Y is one whole turn
};

// The part of a handle that tweens and sequences share. A handle names one tween by slot and
// generation, so it stays safe to use after the tween has ended (or its world has gone): it then
// answers IsActive() false and every other call does nothing. Setters return the handle, so a
// tween is made and configured in one line.
template <class Self> class TweenControls {
public:
    // Running or waiting out its delay; false once completed, killed, or its target destroyed.
    bool IsActive() const;
    // Waits `seconds` before starting (and before reading its start value). Has effect only
    // before the tween has started.
    Self& SetDelay(float seconds);
    // `count` runs in all; -1 runs without end.
    Self& SetLoops(int count, LoopType type = LoopType::Restart);
    // Runs after every frame's write of the value.
    Self& OnUpdate(std::function<void()> fn);
    // Runs once, in the frame the tween reaches its end, after the end value is written.
    Self& OnComplete(std::function<void()> fn);
    // Ends the tween now. With `complete`, it first jumps to its end value and runs OnComplete.
    void Kill(bool complete = false);
    void Complete() { Kill(true); }

    friend bool operator==(const TweenControls& a, const TweenControls& b) {
        return a.index_ == b.index_ && a.generation_ == b.generation_ && a.manager_ == b.manager_;
    }

protected:
    friend class TweenManager;
    friend class TweenSequence;
    friend struct SequenceBuilder;
    TweenControls() = default;
    TweenControls(TweenManager* manager, std::uint32_t index, std::uint32_t generation);
    Self& Me() { return static_cast<Self&>(*this); }

    Ref<TweenManager> manager_;
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;
};

// A handle to one property tween. Default-constructed, or made for a missing target, it is
// inactive: every call on it is a quiet no-op.
class Tween : public TweenControls<Tween> {
public:
    Tween() = default;

    Tween& SetEase(Ease ease);
    // `amplitude`: back overshoot, elastic or flash amplitude; `period`: elastic period or number
    // of flash half-waves (0 keeps the ease's default).
    Tween& SetEase(Ease ease, float amplitude, float period = 0.0f);
    // The end value is read as a change from the start value (taken when the tween starts).
    Tween& SetRelative(bool relative = true);

private:
    friend class TweenManager;
    using TweenControls<Tween>::TweenControls;
};

extern template class TweenControls<Tween>;
extern template class TweenControls<TweenSequence>;

} // namespace engine
