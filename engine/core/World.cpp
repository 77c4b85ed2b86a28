#include "engine/core/World.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/anim/AnimationSystem.h"
#include "engine/data/AssetCache.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/MemoryStore.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/UISystem.h"

namespace engine {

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
    // Last root first: each then leaves the end of the root list, so teardown stays linear, and
    // the list stays true for hooks that look things up while the world goes.
    while (!roots_.empty()) DestroyNow(*roots_.back());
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

SceneObject& World::NewObject(std::string name, SceneObject* parent, bool constructing) {
    auto o = std::unique_ptr<SceneObject>(new SceneObject(*this));
    SceneObject& ref = *o;
    ref.name = std::move(name);
    ref.constructing_ = constructing;
    ref.worldIndex_ = objects_.size();
    objects_.push_back(std::move(o));
    if (parent) {
        ref.parent_ = parent;
        parent->children_.push_back(&ref);
        ref.isTemplate_ = parent->isTemplate_;
    } else {
        AddRoot(ref);
    }
    return ref;
}

SceneObject& World::CreateObject(std::string name, SceneObject* parent) {
    SceneObject& o = NewObject(std::move(name), parent, false);
    if (!o.isTemplate_) RefreshActivity(o);
    return o;
}

SceneObject& World::CreateTemplate(std::string name) {
    auto o = std::unique_ptr<SceneObject>(new SceneObject(*this));
    SceneObject& ref = *o;
    ref.name = std::move(name);
    ref.isTemplate_ = true;
    ref.worldIndex_ = objects_.size();
    objects_.push_back(std::move(o));
    return ref;
}

void World::TurnIntoTemplate(SceneObject& root) {
    if (!root.parent_) RemoveRoot(root);
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        o->isTemplate_ = true;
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
            o->constructing_ = false;
            for (auto* c : o->children_) stack.push_back(c);
        }
        if (!roots[i]->isTemplate_) live.push_back(roots[i]);
    }
    RefreshActivity(live.data(), live.size());
}

void World::AddRoot(SceneObject& o) {
    o.rootIndex_ = static_cast<int>(roots_.size());
    roots_.push_back(&o);
}

void World::RemoveRoot(SceneObject& o) {
    // Searched from the end: the roots that go are most often the newest (copies, teardown).
    auto it = std::find(roots_.rbegin(), roots_.rend(), &o);
    if (it != roots_.rend()) roots_.erase(std::next(it).base());
    o.rootIndex_ = -1;
}

SceneObject* World::FindObject(std::string_view path) const {
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (auto* r : roots_)
        if (r->name == first && !r->destroyPending_)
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
            if (!child->destroyPending_) sources.push_back({child, i});
    std::vector<std::pair<const SceneObject*, SceneObject*>> work;
    work.reserve(sources.size());
    SceneObject* copyRoot = nullptr;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const SceneObject* src = sources[i].first;
        SceneObject* dstParent = i == 0 ? parent : work[sources[i].second].second;
        SceneObject& dst = NewObject(src->name, dstParent, true);
        if (i == 0) copyRoot = &dst;
        dst.isTemplate_ = dstParent ? dstParent->isTemplate_ : false;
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
            if (c->destroyed_ || !c->type_->create) continue;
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
// a scene load, the whole scene) as active, and finds what it looks up there.
void World::RefreshActivity(SceneObject* const* roots, std::size_t count) {
    std::vector<std::pair<Ref<SceneObject>, bool>> changed;
    struct Walker {
        std::vector<std::pair<Ref<SceneObject>, bool>>& changed;
        void Walk(SceneObject& o) {
            if (o.isTemplate_ || o.constructing_) return;
            const bool parentActive = o.parent_ ? o.parent_->activeInHierarchy_ : true;
            const bool active = o.activeSelf_ && parentActive;
            if (active != o.activeInHierarchy_) {
                o.activeInHierarchy_ = active;
                changed.emplace_back(Ref<SceneObject>(&o), active);
            }
            for (auto* child : o.children_) Walk(*child);
        }
    } walker{changed};
    for (std::size_t i = 0; i < count; ++i) walker.Walk(*roots[i]);

    std::vector<Ref<Component>> comps;
    for (auto& [ref, active] : changed) {
        SceneObject* o = ref.Get();
        // A hook earlier in this walk may have changed the object's state again; that call ran
        // the hooks for the new state already.
        if (!o || o->activeInHierarchy_ != active) continue;
        comps.clear();
        for (auto& c : o->components_) comps.emplace_back(c.get());
        for (auto& cref : comps) {
            Component* c = cref.Get();
            if (!c || c->destroyed_ || o->activeInHierarchy_ != active) continue;
            if (active) ActivateComponent(*c);
            else DeactivateComponent(*c);
        }
    }
}

void World::ComponentAttached(Component& c) {
    if (c.owner_->constructing_ || c.owner_->isTemplate_) return;
    if (c.owner_->activeInHierarchy_) ActivateComponent(c);
}

void World::CreateComponent(Component& c) {
    c.created_ = true;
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
        c.started_ = true;
    }
    c.OnCreate();
}

void World::ActivateComponent(Component& c) {
    if (!c.created_) {
        CreateComponent(c);
        if (c.destroyed_ || !c.owner_->activeInHierarchy_) return;
    }
    UpdateActiveAndEnabled(c);
    if (c.enabled_) c.OnActivate();
}

void World::DeactivateComponent(Component& c) {
    if (!c.created_) return;
    const bool wasActive = c.activeAndEnabled_;
    UpdateActiveAndEnabled(c);
    // Routines belong to the object's activity: they end with it.
    scheduler.StopAll(c);
    if (wasActive) c.OnDeactivate();
}

void World::ComponentEnabledChanged(Component& c) {
    if (!c.created_ || !c.owner_->activeInHierarchy_) return;
    UpdateActiveAndEnabled(c);
    if (c.enabled_) c.OnActivate();
    else c.OnDeactivate();
}

void World::UpdateActiveAndEnabled(Component& c) {
    c.activeAndEnabled_ = c.created_ && c.enabled_ && c.owner_->activeInHierarchy_ && !c.destroyed_;
}

// ---------------------------------------------------------------- destruction

void World::Destroy(SceneObject& object, float delaySeconds) {
    if (object.isTemplate_) return;  // templates are data; they go with the asset cache
    pendingDestroy_.push_back({Ref<SceneObject>(&object), time.time + std::max(0.0f, delaySeconds)});
}

void World::Destroy(Component& component) { pendingComponentDestroy_.emplace_back(&component); }

void World::RunDueDestruction() {
    // Destruction may ask for more destruction (an OnDestroy destroying another object); loop
    // until nothing due is left.
    for (int round = 0; round < 64; ++round) {
        bool any = false;
        auto comps = std::move(pendingComponentDestroy_);
        pendingComponentDestroy_.clear();
        for (auto& ref : comps)
            if (Component* c = ref.Get()) {
                DestroyComponentNow(*c);
                any = true;
            }
        std::vector<PendingDestroy> keep;
        auto pending = std::move(pendingDestroy_);
        pendingDestroy_.clear();
        for (auto& p : pending) {
            SceneObject* o = p.object.Get();
            if (!o) continue;
            if (p.due > time.time + Scheduler::kTimeEpsilon) {
                keep.push_back(std::move(p));
                continue;
            }
            DestroyNow(*o);
            any = true;
        }
        for (auto& k : keep) pendingDestroy_.push_back(std::move(k));
        if (!any) break;
    }
    if (listsDirty_) CompactLists();
}

void World::DestroyNow(SceneObject& o) {
    if (o.destroyPending_) return;
    o.destroyPending_ = true;
    // Leave the hierarchy first so that the subtree is inactive as a whole.
    if (o.activeInHierarchy_) {
        o.activeSelf_ = false;
        o.destroyPending_ = false;  // let the deactivation walk run
        RefreshActivity(o);
        o.destroyPending_ = true;
    }
    // The hooks of a dying object may add components to it or objects under it; those go too, so
    // the walk repeats until it finds nothing new.
    std::vector<SceneObject*> subtree;
    std::unordered_set<const SceneObject*> seen;
    for (bool grew = true; grew;) {
        grew = false;
        std::vector<SceneObject*> stack{&o};
        while (!stack.empty()) {
            SceneObject* obj = stack.back();
            stack.pop_back();
            if (seen.insert(obj).second) {
                subtree.push_back(obj);
                grew = true;
            }
            obj->destroyPending_ = true;
            for (std::size_t k = 0; k < obj->components_.size(); ++k) {
                Component* c = obj->components_[k].get();
                if (c->destroyed_) continue;
                c->destroyed_ = true;
                c->activeAndEnabled_ = false;
                scheduler.StopAll(*c);
                scheduler.CancelInvokes(*c);
                if (c->created_) c->OnDestroy();
                Unlist(*c);
            }
            for (auto* child : obj->children_) stack.push_back(child);
        }
    }
    if (o.parent_) {
        auto& siblings = o.parent_->children_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), &o));
        o.parent_ = nullptr;
    } else {
        RemoveRoot(o);
    }
    // Free children before parents; each object is found by its index in objects_.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        SceneObject* obj = *it;
        const std::size_t index = obj->worldIndex_;
        if (index < objects_.size() && objects_[index].get() == obj) {
            std::unique_ptr<SceneObject> dying = std::move(objects_[index]);
            if (index + 1 != objects_.size()) {
                objects_[index] = std::move(objects_.back());
                objects_[index]->worldIndex_ = index;
            }
            objects_.pop_back();
            dying->children_.clear();
            dying.reset();
        }
    }
}

void World::DestroyComponentNow(Component& c) {
    if (c.destroyed_) return;
    if (c.activeAndEnabled_) {
        c.activeAndEnabled_ = false;
        c.OnDeactivate();
    }
    c.destroyed_ = true;
    scheduler.StopAll(c);
    scheduler.CancelInvokes(c);
    if (c.created_) c.OnDestroy();
    Unlist(c);
    auto& list = c.owner_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == &c) {
            list.erase(it);
            break;
        }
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
}

void World::DestroySceneObjectsNow() {
    const auto roots = roots_;
    for (auto* r : roots)
        if (!r->survivesLoads_) DestroyNow(*r);
    if (listsDirty_) CompactLists();
}

// ---------------------------------------------------------------- the frame

void World::Step(float frameTime) {
    inFrame_ = true;
    time.frameCount += 1;
    time.time += static_cast<double>(frameTime);
    time.deltaTime = frameTime;
    time.unscaledDeltaTime = frameTime;
    scheduler.BeginFrame(time.time, time.frameCount);

    ui_->ProcessInput();                    // 1. input
    scenes.Update();                        // 2. scene loading
    RunPhysicsSteps(frameTime);             // 3. physics steps and trigger contacts
    RunFirstFrames();                       // 4. first frames, then frames
    RunFrameHooks();
    scheduler.RunDue();                     // 5. routines, then repeating calls
    tweens_->Advance(frameTime);            // 6. tweens
    animation_->Update(frameTime);          // 7. animation controllers
    navigation_->Update(frameTime);         // 8. navigation agents and path followers
    RunAfterFrameHooks();                   // 9. after frame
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
            if (c && c->activeAndEnabled_ && c->started_) c->OnPhysicsStep();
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
        if (!c || !c->activeAndEnabled_) continue;
        firstFrameList_[i] = nullptr;
        c->firstFrameIndex_ = -1;
        removed = true;
        c->started_ = true;
        c->OnFirstFrame();
    }
    if (removed) listsDirty_ = true;
}

void World::RunFrameHooks() {
    const std::size_t n = frameList_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Indexed, not iterated: a hook may list new components (they join the next frame).
        Component* c = frameList_[i];
        if (c && c->activeAndEnabled_ && c->started_) c->OnFrame();
    }
}

void World::RunAfterFrameHooks() {
    const std::size_t n = afterFrameList_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = afterFrameList_[i];
        if (c && c->activeAndEnabled_ && c->started_) c->OnAfterFrame();
    }
}

}  // namespace engine
