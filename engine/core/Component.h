#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"

namespace engine {

class SceneObject;
class World;
class Collider;
struct ComponentType;
struct InvokeEntry;

// Base of everything attached to a scene object. The world calls the hooks below; a component
// overrides those it needs (public, protected or private; the type may be final): the world
// detects which hooks a type overrides, so that only those are called each frame.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    SceneObject& Owner() const { return *owner_; }
    World& GetWorld() const;
    const ComponentType& Type() const { return *type_; }

    bool IsEnabled() const { return enabled_; }
    // Refused, with a warning, once the component is being destroyed.
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, created, and not being destroyed.
    bool IsActiveAndEnabled() const { return activeAndEnabled_ && stage_ < Stage::Dying; }
    // From the call of Destroy (on it or its object) until it is freed.
    bool IsBeingDestroyed() const { return stage_ >= Stage::Dying; }

    // Runs the routine at once up to its first co_await; it then belongs to this component and
    // ends when the object is deactivated or destroyed. An inactive component starts nothing.
    // On a component whose object is active but which is not created yet (a child, from its
    // parent's OnCreate), the routine starts right after the component's own OnCreate and
    // OnActivate; the handle is valid at once. A component being destroyed refuses, with a
    // warning.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopAllRoutines();

    // Calls fn after `delay` seconds (once), or after `firstDelay` and then every `period`
    // seconds; due calls are skipped while the component is disabled or inactive.
    void Invoke(std::function<void()> fn, float delay);
    void InvokeRepeating(std::function<void()> fn, float firstDelay, float period);
    void CancelInvokes();

    virtual void OnCreate() {}
    virtual void OnActivate() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnAfterFrame() {}
    virtual void OnPhysicsStep() {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerStay(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnDeactivate() {}
    virtual void OnDestroy() {}

private:
    friend class World;
    friend class SceneObject;
    friend class Scheduler;

    // The lifecycle, in order: attached (not created yet: its object has not been active),
    // created (OnCreate ran; waiting for its first frame), started (first frame done, or it has
    // none), dying (Destroy was called; its hooks run in step 10), destroyed (OnDestroy ran, or
    // never will: it was never created). A component never goes back.
    enum class Stage : std::uint8_t { Attached, Created, Started, Dying, Destroyed };
    // Created and not yet destroyed: OnDestroy is still to come.
    bool Created() const { return stage_ >= Stage::Created && stage_ <= Stage::Dying; }
    bool Started() const { return stage_ == Stage::Started; }

    SceneObject* owner_ = nullptr;
    const ComponentType* type_ = nullptr;
    Stage stage_ = Stage::Attached;
    bool enabled_ = true;
    bool activeAndEnabled_ = false;
    // Places in the world's per-hook lists (-1: not listed).
    int frameIndex_ = -1;
    int afterFrameIndex_ = -1;
    int physicsIndex_ = -1;
    int firstFrameIndex_ = -1;
    // Place in the world's list of the components of its exact type (-1: not listed).
    int typeIndex_ = -1;
    std::vector<RoutineState*> routines_;
    std::vector<InvokeEntry*> invokes_;
    // Routines asked for before the component was created (see StartRoutine).
    std::vector<std::pair<RoutineHandle, Routine>> waitingRoutines_;
};

}  // namespace engine
