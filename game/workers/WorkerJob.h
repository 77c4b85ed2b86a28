#pragma once

#include "engine/anim/Animator.h"
#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

class AIController;
class AIStakeController;

// What the worker's four states share: the animator parameters that lead from one state to the
// next, and the three questions that decide where the worker goes.
namespace WorkerJob {

inline constexpr const char* kGoTruck = "goTruck";
inline constexpr const char* kGoMachine = "goMachine";
inline constexpr const char* kChangeState = "changeState";
inline constexpr const char* kNoJob = "noJob";
inline constexpr const char* kGoesIdle = "goesIdle";
inline constexpr const char* kBought = "bought";

// Raw material lies on the pile of the worker's material place.
bool MaterialWaiting(const AIController& job);
// The worker's machine input has room: its pile holds fewer items than its capacity. False
// when the target is not a machine input, since there is nothing to feed.
bool MachineHasRoom(const AIController& job);
// The worker carries at least one item.
bool Carries(const AIStakeController& stack);

// The point on the floor under `p`.
inline engine::vec3 Flat(const engine::vec3& p) {
    return {p.x, 0.0f, p.z};
}

// A component of the worker, found from the animated body upwards (the body is a child of the
// worker's object).
template <class T> T* Find(const engine::Animator& animator) {
    return animator.Owner().GetComponentInParent<T>();
}

// Records, for the world dump, the state the animator has just entered and its target.
void Report(AIController& job, const engine::Animator& animator, engine::SceneObject* target);

} // namespace WorkerJob
