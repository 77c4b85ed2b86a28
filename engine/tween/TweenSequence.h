#pragma once

#include "engine/tween/Tween.h"

#include <functional>

namespace engine {

// A handle to a timeline of tweens and calls that runs as one tween: it has its own delay, loops
// and callbacks, and the tweens placed in it no longer run on their own. Build it in the frame it
// is made; it starts in the next tween pass like any tween.
class TweenSequence : public TweenControls<TweenSequence> {
public:
    TweenSequence() = default;

    // After everything placed so far.
    TweenSequence& Append(const Tween& tween);
    // Together with the tween most recently appended (at its start).
    TweenSequence& Join(const Tween& tween);
    // At `seconds` from the start of the sequence, independently of the others.
    TweenSequence& Insert(float seconds, const Tween& tween);
    // A pause after everything placed so far.
    TweenSequence& AppendInterval(float seconds);
    // A call at the end of everything placed so far.
    TweenSequence& AppendCallback(std::function<void()> fn);
    TweenSequence& InsertCallback(float seconds, std::function<void()> fn);

    // The length of one loop, as built so far.
    float Duration() const;

private:
    friend class TweenManager;
    using TweenControls<TweenSequence>::TweenControls;
};

} // namespace engine
