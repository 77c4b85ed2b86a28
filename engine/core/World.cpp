#include "engine/core/World.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <unordered_map>

#include "engine/anim/AnimationSystem.h"
#include "engine/data/AssetCache.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/MemoryStore.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/UISystem.h"

namespace engine {

std::uint64_t World::FirstHierarchyVersion() {
    static std::atomic<std::uint64_t> worlds{0};
    return (worlds.fetch_add(1, std::memory_order_relaxed) + 1) << 40;
}

World::World(WorldOptions options)
    : random(options.seed),
      store_(options.store ? std::move(options.store) : std::make_unique<MemoryStore>()),
      assets_(std::make_unique<AssetCache>(*this)),
      physics_(std::make_unique<PhysicsWorld>(*this)),
      tweens_(std::make_unique<TweenManager>(*this)),
      animation_(std::make_unique<AnimationSystem>(*this)),
      navigation_(std::make_unique<NavigationSystem>(*this)),
      ui_(std::make_unique<UISystem>(*this)) {}

World::~World() {
    // Every component sees its OnDeactivate and OnDestroy, so that the game's singletons clear
    // their static instances and the next world starts clean.
    tearingDown_ = true;
    // Last root first, as many rounds as hooks add roots; the list stays true for hooks that look
    // things up while the world goes.
    while (!roots_.empty()) {
        const std::vector<SceneObject*> roots = roots_;
        ++destroyDepth_;
        for (auto it = roots.rbegin(); it != roots.rend(); ++it) DestroyNow(**it);
        --destroyDepth_;
        FreeDead();
    }
    assets_.reset();
    // What is left are templates (and objects a hook created during teardown).
    while (!objects_.empty()) {
        SceneObject* o = objects_.back().get();
        while (o->parent_) o = o->parent_;
        DestroyNow(*o);
    }
}

void World::ReplaceStore(std::unique_ptr<ProgressStore> store) {
    if (store) store_ = std::move(store);
}

// ---------------------------------------------------------------- objects

void World::PooledDelete::operator()(SceneObject* o) const {
    World& world = o->GetWorld();
    o->~SceneObject();
    world.objectPool_.Free(o);
}

World::ObjectPtr World::NewPooledObject() {
    void* slot = objectPool_.Allocate();
    try {
        return ObjectPtr(new (slot) SceneObject(*this));
    } catch (...) {
        objectPool_.Free(slot);
        throw;
    }
}

SceneObject& World::NewObject(std::string name, SceneObject* parent, bool constructing) {
    ObjectPtr o = NewPooledObject();
    SceneObject& ref = *o;
    ref.name = std::move(name);
    ref.state_ = constructing ? SceneObject::State::Constructing : SceneObject::State::Live;
    ref.worldIndex_ = static_cast<std::uint32_t>(objects_.size());
    objects_.push_back(std::move(o));
    if (parent && parent->state_ == SceneObject::State::Dead) {
        // Its parent's hooks ran and it is about to be freed: the new object goes with it.
        log.Warning("CreateObject " + ref.name + " under " + parent->Path() +
                    ": the parent is being destroyed, so the new object is destroyed with it");
        ref.state_ = SceneObject::State::Dead;
        ref.GetAnchor()->dying = true;
        dead_.push_back(&ref);
    } else if (parent) {
        ref.parent_ = parent;
        parent->children_.push_back(&ref);
        ++hierarchyVersion_;
        if (parent->IsTemplate()) ref.state_ = SceneObject::State::Template;
        else if (parent->IsBeingDestroyed()) {
            // It goes with its parent (the destruction walk finds it); nothing of it runs.
            ref.state_ = SceneObject::State::Dying;
            ref.GetAnchor()->dying = true;
        }
    } else {
        AddRoot(ref);
    }
    return ref;
}

SceneObject& World::CreateObject(std::string name, SceneObject* parent) {
    SceneObject& o = NewObject(std::move(name), parent, false);
    if (o.state_ == SceneObject::State::Live) RefreshActivity(o);
    return o;
}

SceneObject& World::CreateTemplate(std::string name) {
    ObjectPtr o = NewPooledObject();
    SceneObject& ref = *o;
    ref.name = std::move(name);
    ref.state_ = SceneObject::State::Template;
    ref.worldIndex_ = static_cast<std::uint32_t>(objects_.size());
    objects_.push_back(std::move(o));
    return ref;
}

void World::TurnIntoTemplate(SceneObject& root) {
    if (!root.parent_) RemoveRoot(root);
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->state_ = SceneObject::State::Template;
        for (auto* c : o->children_) stack.push_back(c);
    }
}

SceneObject& World::NewObjectUnderConstruction(std::string name, SceneObject* parent) {
    return NewObject(std::move(name), parent, true);
}

void World::FinishConstruction(SceneObject& root) {
    SceneObject* roots[] = {&root};
    FinishConstruction(roots, 1);
}

void World::FinishConstruction(SceneObject* const* roots, std::size_t count) {
    std::vector<SceneObject*> live;
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<SceneObject*> stack{roots[i]};
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            if (o->state_ == SceneObject::State::Constructing) o->state_ = SceneObject::State::Live;
            for (auto* c : o->children_) stack.push_back(c);
        }
        if (roots[i]->state_ == SceneObject::State::Live) live.push_back(roots[i]);
    }
    RefreshActivity(live.data(), live.size());
}

void World::AddRoot(SceneObject& o) { roots_.push_back(&o); }

void World::RemoveRoot(SceneObject& o) {
    // Searched from the end: the roots that move under a parent are most often the newest.
    // (Destroyed roots leave the list together, in FreeDead.)
    auto it = std::find(roots_.rbegin(), roots_.rend(), &o);
    if (it != roots_.rend()) roots_.erase(std::next(it).base());
}

SceneObject* World::FindObject(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (auto* r : roots_)
        if (r->name == first && !r->IsBeingDestroyed())
            return slash == std::string_view::npos ? r : r->Find(path.substr(slash + 1));
    return nullptr;
}

void World::MarkSurvivesLoads(SceneObject& object) { object.Root()->survivesLoads_ = true; }

// ---------------------------------------------------------------- copies

SceneObject& World::CopyTree(const SceneObject& original, SceneObject* parent) {
    std::unordered_map<const Object*, Object*> map;
    std::vector<std::pair<const Component*, Component*>> components;

    // Objects first, so that every handle into the tree has its counterpart before fields copy.
    // The source tree is read whole before anything is made: the copy may be placed inside it.
    std::vector<std::pair<const SceneObject*, std::size_t>> sources{{&original, 0}};
    for (std::size_t i = 0; i < sources.size(); ++i)
        for (auto* child : sources[i].first->children_)
            if (!child->IsBeingDestroyed()) sources.push_back({child, i});
    std::vector<std::pair<const SceneObject*, SceneObject*>> work;
    work.reserve(sources.size());
    SceneObject* copyRoot = nullptr;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const SceneObject* src = sources[i].first;
        SceneObject* dstParent = i == 0 ? parent : work[sources[i].second].second;
        SceneObject& dst = NewObject(src->name, dstParent, true);
        if (i == 0) copyRoot = &dst;
        dst.tag = src->tag;
        dst.activeSelf_ = src->activeSelf_;
        dst.localPosition_ = src->localPosition_;
        dst.localRotation_ = src->localRotation_;
        dst.localScale_ = src->localScale_;
        map[src] = &dst;
        work.push_back({src, &dst});
    }
    for (auto& [src, dst] : work) {
        for (auto& c : src->components_) {
            if (c->IsBeingDestroyed() || !c->type_->create) continue;
            auto copy = c->type_->create();
            Component* raw = copy.get();
            copy->enabled_ = c->enabled_;
            dst->Attach(std::move(copy), c->type_);
            map[c.get()] = raw;
            components.push_back({c.get(), raw});
        }
    }
    const RemapFn remap = [&map](Object* o) -> Object* {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    };
    for (auto& [src, dst] : components) CopyFields(src->type_->description, *dst, *src, remap);
    return *copyRoot;
}

SceneObject& World::Instantiate(const SceneObject& original, SceneObject* parent) {
    SceneObject& copy = CopyTree(original, parent);
    FinishConstruction(copy);
    return copy;
}

SceneObject& World::Instantiate(const SceneObject& original, const vec3& position, const quat& rotation,
                                SceneObject* parent) {
    SceneObject& copy = CopyTree(original, parent);
    copy.SetPosition(position);
    copy.SetRotation(rotation);
    FinishConstruction(copy);
    return copy;
}

// ---------------------------------------------------------------- activity

void World::RefreshActivity(SceneObject& o) {
    SceneObject* roots[] = {&o};
    RefreshActivity(roots, 1);
}

// Two passes: every object's active-in-hierarchy flag is brought up to date first, then the hooks
// run, parents before children. So a component's OnCreate already sees its whole subtree (and, for
// a scene load, the whole scene) as active, and finds what it looks up there. A child's component
// is created only when the walk reaches it; a routine its parent starts on it from OnCreate waits
// for that (see Component::StartRoutine).
void World::RefreshActivity(SceneObject* const* roots, std::size_t count) {
    // Also the call of every re-parenting: counted even when no activity changes.
    ++hierarchyVersion_;
    // The changed objects are kept in a list shared by nested calls (a hook changing activity
    // again): each call works on its own segment, read by index since nested calls may grow the
    // list, and cuts the list back to where it began.
    const std::size_t begin = activityChanges_.size();
    struct Walker {
        std::vector<std::pair<Ref<SceneObject>, bool>>& changed;
        void Walk(SceneObject& o) {
            if (!o.IsAlive()) return;
            const bool parentActive = o.parent_ ? o.parent_->activeInHierarchy_ : true;
            const bool active = o.activeSelf_ && parentActive;
            if (active != o.activeInHierarchy_) {
                o.activeInHierarchy_ = active;
                changed.emplace_back(Ref<SceneObject>(&o), active);
            }
            for (auto* child : o.children_) Walk(*child);
        }
    } walker{activityChanges_};
    for (std::size_t i = 0; i < count; ++i) walker.Walk(*roots[i]);
    const std::size_t end = activityChanges_.size();
    if (end == begin) return;

    Lock lock(*this);
    std::vector<Ref<Component>> comps;
    for (std::size_t i = begin; i < end; ++i) {
        SceneObject* o = activityChanges_[i].first.Get();
        const bool active = activityChanges_[i].second;
        // A hook earlier in this walk may have changed the object's state again; that call ran
        // the hooks for the new state already.
        if (!o || o->activeInHierarchy_ != active) continue;
        if (o->components_.empty()) continue;
        comps.clear();
        for (auto& c : o->components_) comps.emplace_back(c.get());
        for (auto& cref : comps) {
            Component* c = cref.Get();
            if (!c || c->stage_ == Component::Stage::Destroyed || o->activeInHierarchy_ != active) continue;
            if (active) ActivateComponent(*c);
            else DeactivateComponent(*c);
        }
    }
    activityChanges_.resize(begin);
}

void World::IndexByType(Component& c) {
    const std::size_t type = c.type_->index;
    if (type >= byType_.size()) byType_.resize(type + 1);
    c.typeIndex_ = static_cast<int>(byType_[type].size());
    byType_[type].push_back(&c);
}

void World::UnindexByType(Component& c) {
    if (c.typeIndex_ < 0) return;
    auto& list = byType_[c.type_->index];
    if (static_cast<std::size_t>(c.typeIndex_) < list.size() && list[static_cast<std::size_t>(c.typeIndex_)] == &c)
        list[static_cast<std::size_t>(c.typeIndex_)] = nullptr;
    c.typeIndex_ = -1;
    byTypeDirty_ = true;
    listsDirty_ = true;
}

void World::ComponentAttached(Component& c) {
    IndexByType(c);
    SceneObject& o = *c.owner_;
    if (o.IsBeingDestroyed()) {
        // Added by a hook of a dying object (or after Destroy was called): it goes with the object
        // and is never created.
        log.Warning("AddComponent " + c.type_->name + " on " + o.Path() +
                    ": the object is being destroyed, so the component is never created");
        c.stage_ = Component::Stage::Destroyed;
        c.GetAnchor()->dying = true;
        return;
    }
    if (o.state_ != SceneObject::State::Live) return;
    if (o.activeInHierarchy_) {
        Lock lock(*this);
        ActivateComponent(c);
    }
}

void World::CreateComponent(Component& c) {
    c.stage_ = Component::Stage::Created;
    const std::uint32_t hooks = c.type_->hooks;
    if (hooks & kHookFrame) {
        c.frameIndex_ = static_cast<int>(frameList_.size());
        frameList_.push_back(&c);
    }
    if (hooks & kHookAfterFrame) {
        c.afterFrameIndex_ = static_cast<int>(afterFrameList_.size());
        afterFrameList_.push_back(&c);
    }
    if (hooks & kHookPhysicsStep) {
        c.physicsIndex_ = static_cast<int>(physicsList_.size());
        physicsList_.push_back(&c);
    }
    if (hooks & (kHookFirstFrame | kHookFrame)) {
        c.firstFrameIndex_ = static_cast<int>(firstFrameList_.size());
        firstFrameList_.push_back(&c);
    } else {
        c.stage_ = Component::Stage::Started;
    }
    c.OnCreate();
}

void World::ActivateComponent(Component& c) {
    ++hierarchyVersion_;
    if (c.stage_ == Component::Stage::Attached) {
        CreateComponent(c);
        if (!c.Created() || c.IsBeingDestroyed() || !c.owner_->activeInHierarchy_) return;
    }
    UpdateActiveAndEnabled(c);
    if (c.enabled_) c.OnActivate();
    if (!c.waitingRoutines_.empty()) StartWaitingRoutines(c);
}

void World::StartWaitingRoutines(Component& c) {
    auto waiting = std::move(c.waitingRoutines_);
    c.waitingRoutines_.clear();
    for (auto& [handle, routine] : waiting) {
        // OnCreate or OnActivate may have deactivated or destroyed the component already.
        if (!c.Created() || c.IsBeingDestroyed() || !c.owner_->activeInHierarchy_) break;
        scheduler.Start(c, std::move(routine), handle.id);
    }
}

void World::DeactivateComponent(Component& c) {
    ++hierarchyVersion_;
    // Routines asked for before creation end with the activity that would have run them.
    c.waitingRoutines_.clear();
    if (!c.Created()) return;
    const bool wasActive = c.activeAndEnabled_;
    UpdateActiveAndEnabled(c);
    // Routines belong to the object's activity: they end with it.
    scheduler.StopAll(c);
    if (wasActive) c.OnDeactivate();
}

void World::ComponentEnabledChanged(Component& c) {
    ++hierarchyVersion_;
    ++componentVersion_;
    if (!c.Created() || !c.owner_->activeInHierarchy_) return;
    UpdateActiveAndEnabled(c);
    Lock lock(*this);
    if (c.enabled_) c.OnActivate();
    else c.OnDeactivate();
}

void World::UpdateActiveAndEnabled(Component& c) {
    c.activeAndEnabled_ = c.Created() && c.enabled_ && c.owner_->activeInHierarchy_;
}

// ---------------------------------------------------------------- destruction

void World::Destroy(SceneObject& object, float delaySeconds) {
    if (object.IsTemplate()) {
        log.Warning("Destroy of " + object.Path() +
                    " refused: it is a template (data, freed with the asset cache); destroy its copies instead");
        return;
    }
    if (object.IsBeingDestroyed()) return;
    if (delaySeconds > 0.0f) {
        delayedDestroy_.push_back({Ref<SceneObject>(&object), time.time + static_cast<double>(delaySeconds), destroyOrder_++});
        std::push_heap(delayedDestroy_.begin(), delayedDestroy_.end(), DelayedLater);
        return;
    }
    MarkDying(object);
    pendingDestroy_.emplace_back(&object);
}

bool World::DestroyScheduled(const SceneObject& object) const {
    if (object.IsBeingDestroyed()) return true;
    for (const DelayedDestroy& d : delayedDestroy_)
        if (d.object.Get() == &object) return true;
    return false;
}

void World::Destroy(Component& component) {
    if (component.IsBeingDestroyed()) return;
    MarkDying(component);
    pendingComponentDestroy_.emplace_back(&component);
}

void World::MarkDying(SceneObject& root) {
    // No hook runs here, so the walk may use the shared stack freely.
    const std::size_t base = walkStack_.size();
    walkStack_.push_back(&root);
    while (walkStack_.size() > base) {
        SceneObject* o = walkStack_.back();
        walkStack_.pop_back();
        if (o->state_ == SceneObject::State::Dead) continue;
        o->state_ = SceneObject::State::Dying;
        o->GetAnchor()->dying = true;
        for (auto& c : o->components_) MarkDying(*c);
        for (auto* child : o->children_) walkStack_.push_back(child);
    }
}

void World::MarkDying(Component& c) {
    if (c.stage_ >= Component::Stage::Dying) return;
    c.GetAnchor()->dying = true;
    c.waitingRoutines_.clear();
    scheduler.StopAll(c);
    scheduler.CancelInvokes(c);
    // A component never created has no destruction hooks to run.
    c.stage_ = c.Created() ? Component::Stage::Dying : Component::Stage::Destroyed;
}

bool World::DelayedLater(const DelayedDestroy& a, const DelayedDestroy& b) {
    return a.due != b.due ? a.due > b.due : a.order > b.order;
}

void World::RunDueDestruction() {
    // Destruction may ask for more destruction (an OnDestroy destroying another object); loop
    // until nothing due is left. The lists are swapped with scratch lists that keep their
    // storage, so that a frame with nothing to destroy allocates and moves nothing.
    ++destroyDepth_;
    for (int round = 0; round < 64; ++round) {
        bool any = false;
        std::swap(pendingComponentDestroy_, componentScratch_);
        for (auto& ref : componentScratch_)
            if (Component* c = ref.Get()) {
                DestroyComponentNow(*c);
                any = true;
            }
        componentScratch_.clear();
        while (!delayedDestroy_.empty() && delayedDestroy_.front().due <= time.time + Scheduler::kTimeEpsilon) {
            std::pop_heap(delayedDestroy_.begin(), delayedDestroy_.end(), DelayedLater);
            Ref<SceneObject> ref = std::move(delayedDestroy_.back().object);
            delayedDestroy_.pop_back();
            if (SceneObject* o = ref.Get()) {
                DestroyNow(*o);
                any = true;
            }
        }
        std::swap(pendingDestroy_, destroyScratch_);
        for (auto& ref : destroyScratch_)
            if (SceneObject* o = ref.Get()) {
                DestroyNow(*o);
                any = true;
            }
        destroyScratch_.clear();
        if (!any) break;
    }
    --destroyDepth_;
    FreeDead();
    if (listsDirty_) CompactLists();
}

void World::DestroyNow(SceneObject& o) {
    ++hierarchyVersion_;
    if (o.state_ == SceneObject::State::Dead) return;
    // Every object without a parent but a template is listed among the roots.
    if (!o.parent_ && !o.IsTemplate()) ++deadRoots_;
    ++destroyDepth_;
    {
        Lock lock(*this);
        // Destroy() marked it already; a loader's discard or an unload did not.
        if (o.state_ != SceneObject::State::Dying) MarkDying(o);
        // Leave the hierarchy first so that the subtree is inactive as a whole.
        if (o.activeInHierarchy_) {
            o.activeSelf_ = false;
            RefreshActivity(o);
        }
    }
    // One walk, parents before children. Each object is dead once reached: a component its own
    // hooks add is never created, and an object they create under it goes to the dead list at
    // once (see NewObject); children added to an object not reached yet are reached with it.
    // The stack is shared with nested walks (a hook destroying something else): this walk uses
    // what lies above `base`, and nested ones leave it as they found it.
    const std::size_t base = walkStack_.size();
    walkStack_.push_back(&o);
    while (walkStack_.size() > base) {
        SceneObject* obj = walkStack_.back();
        walkStack_.pop_back();
        if (obj->state_ == SceneObject::State::Dead) continue;
        obj->state_ = SceneObject::State::Dead;
        obj->GetAnchor()->dying = true;
        dead_.push_back(obj);
        for (std::size_t k = 0; k < obj->components_.size(); ++k) {
            Component* c = obj->components_[k].get();
            if (c->stage_ == Component::Stage::Destroyed) continue;
            const bool created = c->Created();
            c->stage_ = Component::Stage::Destroyed;
            c->GetAnchor()->dying = true;
            c->activeAndEnabled_ = false;
            c->waitingRoutines_.clear();
            scheduler.StopAll(*c);
            scheduler.CancelInvokes(*c);
            if (created) {
                Lock lock(*this);
                c->OnDestroy();
            }
            Unlist(*c);
        }
        for (auto* child : obj->children_) walkStack_.push_back(child);
    }
    if (o.parent_) {
        auto& siblings = o.parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), &o));
        o.parent_ = nullptr;
    }
    ++hierarchyVersion_; // and after the hooks, which may have laid out the interface
    --destroyDepth_;
    if (destroyDepth_ == 0) FreeDead();
}

void World::FreeDead() {
    if (dead_.empty()) return;
    // Dead roots leave their list in one pass, keeping the order of the others; when all of
    // them are dead, without reading each once more.
    if (deadRoots_ == roots_.size())
        roots_.clear();
    else if (deadRoots_ != 0)
        roots_.erase(std::remove_if(roots_.begin(), roots_.end(),
                                    [](const SceneObject* r) { return r->state_ == SceneObject::State::Dead; }),
                     roots_.end());
    deadRoots_ = 0;
    // Children before parents; each object is found by its index in objects_.
    auto dead = std::move(dead_);
    dead_.clear();
    // The objects lie all over the heap and a big unload walks more of them than the cache holds:
    // fetch a few ahead (only a hint).
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = dead.size(); i-- > 0;) {
        if (i >= kAhead) {
            // What freeing reads: the first three lines (state, children and components, names).
            const SceneObject* ahead = dead[i - kAhead];
            __builtin_prefetch(ahead, 1);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 64, 1);
            __builtin_prefetch(reinterpret_cast<const char*>(ahead) + 128, 1);
        }
        if (i >= kAhead / 2) {
            // Then its tombstone and its list of children, once its first line is at hand.
            const SceneObject* ahead = dead[i - kAhead / 2];
            __builtin_prefetch(ahead->GetAnchor(), 1);
            __builtin_prefetch(ahead->Children().data(), 1);
        }
        SceneObject* obj = dead[i];
        const std::size_t index = obj->worldIndex_;
        if (index < objects_.size() && objects_[index].get() == obj) {
            ObjectPtr dying = std::move(objects_[index]);
            if (index + 1 != objects_.size()) {
                objects_[index] = std::move(objects_.back());
                objects_[index]->worldIndex_ = static_cast<std::uint32_t>(index);
            }
            objects_.pop_back();
            dying->children_.clear();
            dying.reset();
        }
    }
    // Keep the storage for the next pass.
    if (dead_.empty()) {
        dead.clear();
        dead_ = std::move(dead);
    }
}

void World::DestroyComponentNow(Component& c) {
    ++hierarchyVersion_;
    ++componentVersion_;
    if (c.stage_ == Component::Stage::Destroyed) {
        // Never created: nothing to run, only to remove.
    } else {
        const bool created = c.Created();
        Lock lock(*this);
        if (c.activeAndEnabled_) {
            c.activeAndEnabled_ = false;
            c.OnDeactivate();
        }
        c.stage_ = Component::Stage::Destroyed;
        c.GetAnchor()->dying = true;
        c.waitingRoutines_.clear();
        scheduler.StopAll(c);
        scheduler.CancelInvokes(c);
        if (created) c.OnDestroy();
    }
    Unlist(c);
    UnindexByType(c);
    auto& list = c.owner_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &c) {
            list.erase(it);
            break;
        }
    ++hierarchyVersion_; // and after the hooks, which may have laid out the interface
    ++componentVersion_;
}

void World::Unlist(Component& c) {
    auto clear = [this](std::vector<Component*>& list, int& index) {
        if (index >= 0 && static_cast<std::size_t>(index) < list.size()) list[static_cast<std::size_t>(index)] = nullptr;
        index = -1;
        listsDirty_ = true;
    };
    if (c.frameIndex_ >= 0) clear(frameList_, c.frameIndex_);
    if (c.afterFrameIndex_ >= 0) clear(afterFrameList_, c.afterFrameIndex_);
    if (c.physicsIndex_ >= 0) clear(physicsList_, c.physicsIndex_);
    if (c.firstFrameIndex_ >= 0) clear(firstFrameList_, c.firstFrameIndex_);
}

void World::CompactLists() {
    listsDirty_ = false;
    auto compact = [](std::vector<Component*>& list, int Component::*index) {
        std::size_t w = 0;
        for (std::size_t r = 0; r < list.size(); ++r) {
            if (!list[r]) continue;
            list[w] = list[r];
            list[w]->*index = static_cast<int>(w);
            ++w;
        }
        list.resize(w);
    };
    compact(frameList_, &Component::frameIndex_);
    compact(afterFrameList_, &Component::afterFrameIndex_);
    compact(physicsList_, &Component::physicsIndex_);
    compact(firstFrameList_, &Component::firstFrameIndex_);
    if (byTypeDirty_) {
        byTypeDirty_ = false;
        for (auto& list : byType_) compact(list, &Component::typeIndex_);
    }
}

void World::DiscardNow(SceneObject& root) {
    // A tree that never came to life (being built, or a template) runs no hook and is in no list:
    // it may go at any time. A live one may be running hooks.
    if (IsLocked() && root.IsAlive()) {
        log.Warning("DiscardNow of " + root.Path() +
                    " refused: the world is running hooks, which may still use it; call Destroy, which frees it at "
                    "the end of the frame");
        return;
    }
    DestroyNow(root);
}

void World::DestroySceneObjectsNow() {
    if (IsLocked()) {
        log.Warning("DestroySceneObjectsNow refused: the world is running hooks, which would be freed under "
                    "them; load a scene with scenes.LoadScene, which replaces the scene at the next frame");
        return;
    }
    // Roots in order; they leave their list together once all their hooks ran, so emptying a
    // scene is linear in its roots.
    std::vector<SceneObject*> roots = std::move(unloadRoots_);
    roots.assign(roots_.begin(), roots_.end());
    ++destroyDepth_;
    // A big scene holds more objects than the caches: ask for the roots' memory some roots
    // ahead (their activity, children and components), then for their tombstones and first
    // children, so that each is at hand when its turn comes. Only hints.
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (i + kAhead < roots.size()) roots[i + kAhead]->PrefetchComponents();
        if (i + kAhead / 2 < roots.size()) {
            const SceneObject* ahead = roots[i + kAhead / 2];
            __builtin_prefetch(ahead->GetAnchor(), 1);
            const auto& children = ahead->Children();
            for (std::size_t k = 0; k < children.size() && k < 4; ++k) children[k]->PrefetchComponents();
        }
        SceneObject* r = roots[i];
        if (!r->survivesLoads_) DestroyNow(*r);
    }
    --destroyDepth_;
    roots.clear();
    unloadRoots_ = std::move(roots);
    FreeDead();
    if (listsDirty_) CompactLists();
}

// ---------------------------------------------------------------- the frame

void World::Step(float frameTime) {
    if (inFrame_) {
        log.Warning("World::Step refused: a frame is already running (Step was called from a hook)");
        return;
    }
    inFrame_ = true;
    time.frameCount += 1;
    time.time += static_cast<double>(frameTime);
    time.deltaTime = frameTime;
    time.unscaledDeltaTime = frameTime;
    scheduler.BeginFrame(time.time, time.frameCount);

    {
        Lock lock(*this);
        ui_->ProcessInput();                // 1. input
    }
    scenes.Update();                        // 2. scene loading
    {
        Lock lock(*this);
        RunPhysicsSteps(frameTime);         // 3. physics steps and trigger contacts
        RunFirstFrames();                   // 4. first frames, then frames
        RunFrameHooks();
        scheduler.RunDue();                 // 5. routines, then repeating calls
        tweens_->Advance(frameTime);        // 6. tweens
        animation_->Update(frameTime);      // 7. animation controllers
        navigation_->Update(frameTime);     // 8. navigation agents and path followers
        RunAfterFrameHooks();               // 9. after frame
    }
    RunDueDestruction();                    // 10. destruction, the layout, one store commit
    ui_->UpdateLayout();
    store_->Commit();
    inFrame_ = false;
}

void World::RunPhysicsSteps(float frameTime) {
    physicsAccumulator_ += static_cast<double>(frameTime);
    const double step = static_cast<double>(time.fixedDeltaTime);
    // A long frame (a debugger stop, a slow device) runs a bounded number of steps rather than
    // spiralling; the time beyond that is dropped.
    constexpr int kMaxSteps = 8;
    int steps = 0;
    while (physicsAccumulator_ + 1e-9 >= step && steps < kMaxSteps) {
        physicsAccumulator_ -= step;
        ++steps;
        time.inPhysicsStep = true;
        time.deltaTime = time.fixedDeltaTime;
        const std::size_t n = physicsList_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Component* c = physicsList_[i];
            if (c && c->IsActiveAndEnabled() && c->Started()) c->OnPhysicsStep();
        }
        physics_->Step(time.fixedDeltaTime);
        time.inPhysicsStep = false;
        time.deltaTime = frameTime;
    }
    if (steps == kMaxSteps && physicsAccumulator_ > step) physicsAccumulator_ = 0.0;
    if (physicsAccumulator_ < 0.0) physicsAccumulator_ = 0.0;
}

void World::RunFirstFrames() {
    // Components that became due before this pass started get their first frame now; those
    // still inactive or disabled stay listed for a later frame.
    const std::size_t n = firstFrameList_.size();
    bool removed = false;
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = firstFrameList_[i];
        if (!c || !c->IsActiveAndEnabled()) continue;
        firstFrameList_[i] = nullptr;
        c->firstFrameIndex_ = -1;
        removed = true;
        c->stage_ = Component::Stage::Started;
        c->OnFirstFrame();
    }
    if (removed) listsDirty_ = true;
}

void World::RunFrameHooks() {
    const std::size_t n = frameList_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Indexed, not iterated: a hook may list new components (they join the next frame).
        Component* c = frameList_[i];
        if (c && c->IsActiveAndEnabled() && c->Started()) c->OnFrame();
    }
}

void World::RunAfterFrameHooks() {
    const std::size_t n = afterFrameList_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = afterFrameList_[i];
        if (c && c->IsActiveAndEnabled() && c->Started()) c->OnAfterFrame();
    }
}

}  // namespace engine
