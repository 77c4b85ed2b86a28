#pragma once

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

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

}  // namespace autopilot
