#pragma once

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

#include <cstddef>
#include <vector>

namespace autopilot {

// Looking at every component of the loaded scenes once a frame must be cheap: one walk over the
// objects, and a type told by the component's registered type (a pointer comparison) rather than
// a cast per kind looked for.

// Calls visit(const engine::Component&) for each enabled component of an active object (of every
// object when includeInactive), roots in order, each depth-first.
template <class Visit>
void ForEachComponent(const engine::World& world, bool includeInactive, Visit&& visit) {
    struct Walk {
        static void Object(const engine::SceneObject& o, bool includeInactive, Visit& visit) {
            if (o.IsTemplate() || (!includeInactive && !o.ActiveInHierarchy())) return;
            for (const auto& c : o.Components())
                if (includeInactive ? c->IsEnabled() : c->IsActiveAndEnabled()) visit(*c);
            for (const engine::SceneObject* child : o.Children()) Object(*child, includeInactive, visit);
        }
    };
    for (const engine::SceneObject* root : world.Roots()) Walk::Object(*root, includeInactive, visit);
}

// The component as a T when its type is exactly T, else null.
template <class T>
const T* As(const engine::Component& c) {
    return &c.Type() == &engine::TypeOf<T>() ? static_cast<const T*>(&c) : nullptr;
}

// The component as a T when its type is exactly one of the kinds listed (T's subclasses), else null.
template <class T, class... Kinds>
const T* AsOneOf(const engine::Component& c) {
    const T* found = nullptr;
    ((found = found ? found : static_cast<const T*>(As<Kinds>(c))), ...);
    return found;
}

// Whether the walk above meets component a before component b (both of live objects): an object's
// components in their order, before its children's; children and roots in their order. Found
// where the two objects' lines of ancestors meet, so it reads a few objects, not the scene.
inline bool WalkBefore(const engine::World& world, const engine::Component& a, const engine::Component& b) {
    const engine::SceneObject* x = &a.Owner();
    const engine::SceneObject* y = &b.Owner();
    if (x == y) {
        for (const auto& c : x->Components()) {
            if (c.get() == &a) return true;
            if (c.get() == &b) return false;
        }
        return false;
    }
    auto depth = [](const engine::SceneObject* o) {
        std::size_t d = 0;
        for (; o->Parent(); o = o->Parent()) ++d;
        return d;
    };
    std::size_t dx = depth(x), dy = depth(y);
    for (; dx > dy; --dx) {
        if (x->Parent() == y) return false;  // b's object is an ancestor of a's: its components come first
        x = x->Parent();
    }
    for (; dy > dx; --dy) {
        if (y->Parent() == x) return true;
        y = y->Parent();
    }
    while (x->Parent() != y->Parent()) {
        x = x->Parent();
        y = y->Parent();
    }
    const engine::SceneObject* parent = x->Parent();
    for (const engine::SceneObject* o : parent ? parent->Children() : world.Roots()) {
        if (o == x) return true;
        if (o == y) return false;
    }
    return false;
}

// The first component of exactly type T on an object, as GetComponent<T> finds it for a T that
// no class derives from, without its cast: GetComponent remembers a type's answer in a few slots
// per T, and the objects the look reads carry more kinds than that, so it cast nearly every time.
// (Between frames, when the autopilot looks, no component is part-way through its destruction.)
template <class T>
const T* ExactComponent(const engine::SceneObject& o) {
    const engine::ComponentType* type = &engine::TypeOf<T>();
    for (const auto& c : o.Components())
        if (&c->Type() == type && !c->IsBeingDestroyed()) return static_cast<const T*>(c.get());
    return nullptr;
}

// The components that ForEachComponent(world, false, ...) meets whose type is exactly one of
// Kinds, as T, in the order it meets them; from the world's lists by type, without the walk.
template <class T, class... Kinds>
void GatherExact(const engine::World& world, std::vector<const T*>& out) {
    out.clear();
    auto take = [&out](const engine::Component& c) {
        const engine::SceneObject& o = c.Owner();
        if (c.IsActiveAndEnabled() && o.ActiveInHierarchy() && !o.IsTemplate()) out.push_back(static_cast<const T*>(&c));
    };
    (world.ForEachOfExactType(engine::TypeOf<Kinds>(), take), ...);
    // The lists are in the order of attachment, which for a loaded scene is mostly the walk's: an
    // insertion sort does little more than check that.
    for (std::size_t i = 1; i < out.size(); ++i) {
        const T* c = out[i];
        std::size_t j = i;
        for (; j > 0 && WalkBefore(world, *c, *out[j - 1]); --j) out[j] = out[j - 1];
        out[j] = c;
    }
}

}  // namespace autopilot
