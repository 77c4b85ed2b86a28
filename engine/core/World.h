#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/SlotPool.h"
#include "engine/core/Scenes.h"
#include "engine/core/Time.h"
#include "engine/routine/Scheduler.h"
#include "engine/store/ProgressStore.h"

namespace engine {

class PhysicsWorld;
class TweenManager;
class AnimationSystem;
class NavigationSystem;
class UISystem;
class AssetCache;

struct WorldOptions {
    std::uint64_t seed = 1;
    // Where progress is kept; an in-memory store when not given.
    std::unique_ptr<ProgressStore> store;
};

// One running game: its objects, clock and services. Nothing of the engine is global, so a
// test may build as many worlds as it likes. Step() runs one frame in the documented order.
class World {
public:
    explicit World(WorldOptions options = {});
    World(const World&) = delete;
    World& operator=(const World&) = delete;
    ~World();

    // --- objects
    // A new, active root object (or child of `parent`).
    SceneObject& CreateObject(std::string name = "Object", SceneObject* parent = nullptr);
    // A deep copy of `original` (a template or a live object) with its components; handles
    // inside the copied tree are remapped to the copy, handles outside it kept. The copy takes
    // the original's local transform under `parent`.
    SceneObject& Instantiate(const SceneObject& original, SceneObject* parent = nullptr);
    // The same, placed at a world position and rotation.
    SceneObject& Instantiate(const SceneObject& original, const vec3& position, const quat& rotation,
                             SceneObject* parent = nullptr);
    // The object leaves at the end of the frame in which `delaySeconds` have passed. Without a
    // delay, nothing of the object (hooks, routines, repeating calls, tweens, trigger reports,
    // animation behaviours) runs from this call on but its OnDeactivate and OnDestroy in step 10,
    // where it is freed.
    void Destroy(SceneObject& object, float delaySeconds = 0.0f);
    void Destroy(Component& component);
    // The object (a root) stays when another scene is loaded.
    void MarkSurvivesLoads(SceneObject& object);
    // Whether Destroy was called on the object, with or without a delay, and it is not freed yet.
    // Walks the waiting destroys: for checks, not for a frame's work.
    bool DestroyScheduled(const SceneObject& object) const;

    const std::vector<SceneObject*>& Roots() const { return roots_; }
    // A root object by name, or a descendant by "Root/Child/..." path.
    SceneObject* FindObject(std::string_view path) const;
    // The first component of a type on an active object of the loaded scenes, roots in order,
    // each depth-first.
    template <class T>
    T* FindFirst() const {
        for (auto* r : roots_)
            if (r->ActiveInHierarchy())
                if (auto* t = r->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    std::size_t ObjectCount() const { return objects_.size(); }
    // Counts the changes of what the active hierarchy holds: objects activated, deactivated,
    // created, destroyed, re-parented or reordered among their siblings; components added,
    // removed, enabled or disabled. A pass that keeps what it found under some objects knows, when
    // this has not moved, that it would find the same objects and components there, in the same
    // order and state (their fields and transforms are its own to compare). No two worlds give
    // the same version.
    std::uint64_t HierarchyVersion() const { return hierarchyVersion_; }
    // The part of those changes that concerns components: added, removed, enabled or disabled (an
    // object's activity, creation and place among its siblings move only the version above). A
    // pass that checks the objects' activity and order itself needs only this one to hold still.
    std::uint64_t ComponentVersion() const { return componentVersion_; }
    // Calls fn(Component&) for every component whose type is exactly `type` (not a type derived
    // from it), in the order they were attached, from their attachment until they are freed:
    // those of inactive objects, of templates and of dying objects too, for the caller to sort
    // out. Finding a few kinds among thousands of components without walking the objects; fn
    // must not add or destroy components.
    template <class Fn>
    void ForEachOfExactType(const ComponentType& type, Fn&& fn) const {
        if (type.index >= byType_.size()) return;
        for (Component* c : byType_[type.index])
            if (c) fn(*c);
    }

    // --- templates: object trees that are data, never active, only copied
    SceneObject& CreateTemplate(std::string name);

    // --- the frame
    void Step(float frameTime);
    bool InFrame() const { return inFrame_; }
    bool IsTearingDown() const { return tearingDown_; }
    // True while the world walks its lists or runs hooks (a frame's passes, an activation, a
    // destruction, a routine's first step): structural changes that would free or reorder what
    // is being walked are then deferred or refused, with a warning that says which.
    bool IsLocked() const { return lockDepth_ > 0; }

    // --- services
    Time time;
    Random random;
    Log log;
    InputState input;
    Scheduler scheduler;
    Scenes scenes{*this};

    ProgressStore& Store() { return *store_; }
    void ReplaceStore(std::unique_ptr<ProgressStore> store);
    PhysicsWorld& Physics() { return *physics_; }
    TweenManager& Tweens() { return *tweens_; }
    AnimationSystem& Animation() { return *animation_; }
    NavigationSystem& Navigation() { return *navigation_; }
    UISystem& UI() { return *ui_; }
    AssetCache& Assets() { return *assets_; }

    // --- building a tree in code (a scene builder): the objects run no hook until the tree is
    // finished, then come to life at once. What frees or bypasses the lifecycle is for loaders
    // only (engine/core/LoaderAccess.h).
    SceneObject& NewObjectUnderConstruction(std::string name, SceneObject* parent);
    void FinishConstruction(SceneObject& root);
    // Several roots brought to life together (a scene): every object is active before any hook.
    void FinishConstruction(SceneObject* const* roots, std::size_t count);

private:
    friend class SceneObject;
    friend class Component;
    friend struct LoaderAccess;

    // Holds the world locked for as long as it lives.
    class Lock {
    public:
        explicit Lock(World& w) : world_(w) { ++world_.lockDepth_; }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock() { --world_.lockDepth_; }

    private:
        World& world_;
    };

    // A copy of `original` under construction, for a loader that still has fields to set.
    SceneObject& CopyUnderConstruction(const SceneObject& original, SceneObject* parent) {
        return CopyTree(original, parent);
    }
    // Makes a tree under construction (a copy) into a template: data, never alive.
    void TurnIntoTemplate(SceneObject& root);
    // Removes a tree that never came to life (a load that failed, a template going away).
    void DiscardNow(SceneObject& root);
    // Destroys every root not marked to survive loads, at once (scene replacement only).
    void DestroySceneObjectsNow();

    SceneObject& NewObject(std::string name, SceneObject* parent, bool constructing);
    void AddRoot(SceneObject& o);
    void RemoveRoot(SceneObject& o);
    SceneObject& CopyTree(const SceneObject& original, SceneObject* parent);

    // Activity: brings `o` and its subtree in line with their active flags.
    void RefreshActivity(SceneObject& o);
    void RefreshActivity(SceneObject* const* roots, std::size_t count);
    void ActivateComponent(Component& c);
    void DeactivateComponent(Component& c);
    void CreateComponent(Component& c);
    void ComponentAttached(Component& c);
    void ComponentEnabledChanged(Component& c);
    void UpdateActiveAndEnabled(Component& c);

    void RunPhysicsSteps(float frameTime);
    void RunFirstFrames();
    void RunFrameHooks();
    void RunAfterFrameHooks();
    void RunDueDestruction();
    // Marks the subtree (or the component) as being destroyed: from now on nothing of it runs.
    void MarkDying(SceneObject& o);
    void MarkDying(Component& c);
    // Runs the destruction hooks of the subtree and leaves it for FreeDead, which runs once the
    // outermost destruction is over, so that hooks never see freed objects and roots leave their
    // list in one pass.
    void DestroyNow(SceneObject& o);
    void FreeDead();
    void DestroyComponentNow(Component& c);
    void StartWaitingRoutines(Component& c);
    void Unlist(Component& c);
    // The lists by exact type: a component joins its type's at attachment and leaves it when it
    // is freed (its place is emptied then, and the lists closed up with the per-hook ones).
    void IndexByType(Component& c);
    void UnindexByType(Component& c);
    void CompactLists();

    // Objects live in a pool, in the order they were made (see SlotPool), and go back to it.
    struct PooledDelete {
        void operator()(SceneObject* o) const;
    };
    using ObjectPtr = std::unique_ptr<SceneObject, PooledDelete>;
    // Declared before the objects: freeing the last of them still reaches these lists.
    std::vector<std::vector<Component*>> byType_;
    bool byTypeDirty_ = false;
    ObjectPtr NewPooledObject();
    SlotPool objectPool_{sizeof(SceneObject), alignof(SceneObject)};
    std::vector<ObjectPtr> objects_;
    std::vector<SceneObject*> roots_;
    std::vector<Component*> frameList_;
    std::vector<Component*> afterFrameList_;
    std::vector<Component*> physicsList_;
    std::vector<Component*> firstFrameList_;
    bool listsDirty_ = false;

    // Destroys asked for without delay, in call order, and with a delay, in a heap by due time
    // (then call order), so that a frame looks at the earliest only.
    struct DelayedDestroy {
        Ref<SceneObject> object;
        double due;
        std::uint64_t order;
    };
    std::vector<Ref<SceneObject>> pendingDestroy_;
    std::vector<Ref<SceneObject>> destroyScratch_;
    std::vector<DelayedDestroy> delayedDestroy_;
    static bool DelayedLater(const DelayedDestroy& a, const DelayedDestroy& b);
    std::uint64_t destroyOrder_ = 0;
    std::vector<Ref<Component>> pendingComponentDestroy_;
    std::vector<Ref<Component>> componentScratch_;
    // Objects whose destruction hooks ran, parents before children, waiting to be freed.
    std::vector<SceneObject*> dead_;
    // The roots a scene unload walks, kept from one unload to the next: a list that size, made
    // and freed each time, makes the allocator gather up every small block freed so far.
    std::vector<SceneObject*> unloadRoots_;
    // Working lists of the activity and destruction walks, shared by nested calls (see there).
    std::vector<std::pair<Ref<SceneObject>, bool>> activityChanges_;
    std::vector<SceneObject*> walkStack_;
    int destroyDepth_ = 0;
    // Each world counts from its own start, 2^40 apart, so that a version kept from one world is
    // never taken for another's.
    std::uint64_t hierarchyVersion_ = FirstHierarchyVersion();
    static std::uint64_t FirstHierarchyVersion();
    std::uint64_t componentVersion_ = FirstHierarchyVersion();
    // Roots among dead_: when every root is dead (a scene unload), the list is simply emptied.
    std::size_t deadRoots_ = 0;
    int lockDepth_ = 0;

    double physicsAccumulator_ = 0.0;
    bool inFrame_ = false;
    bool tearingDown_ = false;

    std::unique_ptr<ProgressStore> store_;
    std::unique_ptr<AssetCache> assets_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<AnimationSystem> animation_;
    std::unique_ptr<NavigationSystem> navigation_;
    std::unique_ptr<UISystem> ui_;
};

}  // namespace engine
