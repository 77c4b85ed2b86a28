#pragma once

#include "engine/core/Ref.h"

namespace engine {

class Animator;

// A piece of game logic attached to one state of an animator controller graph. Each animator
// owns its own instance of every behaviour its graph lists, so a behaviour may keep per-character
// data (handles found on enter, counters) in plain fields. It is an engine Object so that game
// code may hold a Ref to it: the handle goes dead with the animator.
class StateBehaviour : public Object {
public:
    // The animator runs the hooks from its update in frame step 7: enter when its state becomes
    // current (the entry state on the animator's first evaluation), update in every frame the
    // state is current (the entering frame included), exit when a transition leaves the state.
    virtual void OnStateEnter(Animator&) {}
    virtual void OnStateUpdate(Animator&) {}
    virtual void OnStateExit(Animator&) {}
};

} // namespace engine
