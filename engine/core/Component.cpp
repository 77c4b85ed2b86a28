/*
 * Checks a component's requests against its lifecycle before handing them to the world or its
 * scheduler. New routines and timed calls are refused with a warning once destruction has begun,
 * while stopping and cancelling have no such check. Routines asked for before creation wait in
 * waitingRoutines_, so the stop methods look there as well as in the scheduler.
 */
#include "engine/core/Component.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

World& Component::GetWorld() const { return owner_->GetWorld(); }

namespace {
std::string Describe(const Component& c) { return c.Type().name + " on " + c.Owner().Path(); }
}  // namespace

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    if (IsBeingDestroyed()) {
        if (owner_)
            GetWorld().log.Warning(std::string(enabled ? "SetEnabled(true)" : "SetEnabled(false)") + " of " +
                                   Describe(*this) + " refused: it is being destroyed");
        return;
    }
    // The flag changes before the world is told, so the world reads the new value; without an
    // owner only the flag is kept.
    enabled_ = enabled;
    if (owner_) GetWorld().ComponentEnabledChanged(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!owner_) return {};
    World& world = GetWorld();
    if (IsBeingDestroyed()) {
        world.log.Warning("StartRoutine on " + Describe(*this) + " refused: it is being destroyed");
        return {};
    }
    // Tested before Created(), so a component on an inactive object is refused rather than queued.
    if (!owner_->ActiveInHierarchy()) {
        world.log.Warning("StartRoutine on " + Describe(*this) +
                          " refused: its object is inactive, and routines end with deactivation (start it from "
                          "OnActivate)");
        return {};
    }
    if (!Created()) {
        // Its object is active but the activation walk has not reached it yet (a parent's OnCreate
        // calling into its child): the routine starts once this component is created.
        const RoutineHandle handle{world.scheduler.NewId()};
        waitingRoutines_.emplace_back(handle, std::move(routine));
        return handle;
    }
    // Start runs the routine up to its first co_await, so the world is locked as it is for a hook.
    World::Lock lock(world);
    return world.scheduler.Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
    if (handle) {
        for (auto it = waitingRoutines_.begin(); it != waitingRoutines_.end(); ++it)
            if (it->first == handle) {
                waitingRoutines_.erase(it);
                handle = {};
                return;
            }
        // Not among the waiting ones, so the routine was already given to the scheduler.
        GetWorld().scheduler.Stop(*this, handle);
    }
    handle = {};
}

void Component::StopAllRoutines() {
    waitingRoutines_.clear();
    GetWorld().scheduler.StopAll(*this);
}

void Component::Invoke(std::function<void()> fn, float delay) {
    if (IsBeingDestroyed()) {
        GetWorld().log.Warning("Invoke on " + Describe(*this) + " refused: it is being destroyed");
        return;
    }
    // The period of -1 marks a call that is made once.
    GetWorld().scheduler.AddInvoke(*this, std::move(fn), delay, -1.0f);
}

void Component::InvokeRepeating(std::function<void()> fn, float firstDelay, float period) {
    if (IsBeingDestroyed()) {
        GetWorld().log.Warning("InvokeRepeating on " + Describe(*this) + " refused: it is being destroyed");
        return;
    }
    GetWorld().scheduler.AddInvoke(*this, std::move(fn), firstDelay, period);
}

void Component::CancelInvokes() { GetWorld().scheduler.CancelInvokes(*this); }

}  // namespace engine
