#include "engine/core/Component.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace engine {

Component::~Component() = default;

World& Component::GetWorld() const { return owner_->GetWorld(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (owner_ && !destroyed_) GetWorld().ComponentEnabledChanged(*this);
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!created_ || destroyed_ || destroyPending_ || !owner_->ActiveInHierarchy()) return {};
    return GetWorld().scheduler.Start(*this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle& handle) {
    if (handle) GetWorld().scheduler.Stop(*this, handle);
    handle = {};
}

void Component::StopAllRoutines() { GetWorld().scheduler.StopAll(*this); }

void Component::Invoke(std::function<void()> fn, float delay) {
    GetWorld().scheduler.AddInvoke(*this, std::move(fn), delay, -1.0f);
}

void Component::InvokeRepeating(std::function<void()> fn, float firstDelay, float period) {
    GetWorld().scheduler.AddInvoke(*this, std::move(fn), firstDelay, period);
}

void Component::CancelInvokes() { GetWorld().scheduler.CancelInvokes(*this); }

}  // namespace engine
