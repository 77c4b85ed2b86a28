/*
 * Turns live objects into indented JSON text. Both entry points hand an array to a recursive walk,
 * which appends one entry per object and, for each component, converts the registered fields
 * through their type descriptions. That conversion switches on a field's kind and calls itself for
 * list elements and record members. The world is only read, and the array is passed by reference,
 * so the whole tree lands in one flat list.
 */
#include "engine/data/WorldDump.h"

#include <nlohmann/json.hpp>

#include "engine/core/ComponentType.h"
#include "engine/core/World.h"

namespace engine {

using nlohmann::json;

namespace {

json Vec(const vec3& v) { return json::array({v.x, v.y, v.z}); }

json ObjectName(const SceneObject* o) {
    if (!o) return nullptr;
    return o->Path();
}

// `p` must point at a value of exactly the type that `f.kind` names, since the casts are
// unchecked.
json FieldValue(const FieldInfo& f, const void* p) {
    switch (f.kind) {
    case FieldKind::Bool: return *static_cast<const bool*>(p);
    case FieldKind::Int: return *static_cast<const int*>(p);
    // The JSON library prints NaN and infinities as null, so a null here need not mean a missing
    // value.
    case FieldKind::Float: return *static_cast<const float*>(p);
    case FieldKind::String: return *static_cast<const std::string*>(p);
    case FieldKind::Vec2: {
        const auto& v = *static_cast<const vec2*>(p);
        return json::array({v.x, v.y});
    }
    case FieldKind::Vec3: return Vec(*static_cast<const vec3*>(p));
    case FieldKind::Color: {
        const auto& v = *static_cast<const vec4*>(p);
        return json::array({v.x, v.y, v.z, v.w});
    }
    case FieldKind::Quat: return Vec(QuatToEuler(*static_cast<const quat*>(p)));
    case FieldKind::Enum: {
        const int v = f.getEnum(p);
        // A value outside the name table stays visible as its number: with three names, 2 gives
        // the last name and 3 gives 3.
        if (v >= 0 && static_cast<std::size_t>(v) < f.enumNames.size()) return f.enumNames[static_cast<std::size_t>(v)];
        return v;
    }
    case FieldKind::ObjectRef: return ObjectName(static_cast<const Ref<SceneObject>*>(p)->Get());
    case FieldKind::ComponentRef: {
        const Object* o = static_cast<const RefBase*>(p)->GetObject();
        if (!o) return nullptr;
        const auto* c = static_cast<const Component*>(o);
        return json{{"object", c->Owner().Path()}, {"component", c->Type().name}};
    }
    case FieldKind::AssetRef: {
        auto a = f.getAsset(p);
        if (!a) return nullptr;
        return a->path;
    }
    case FieldKind::CallList: {
        json calls = json::array();
        for (const auto& call : static_cast<const CallList*>(p)->calls) {
            // An asset target takes precedence over the object handle; with neither set, "object"
            // is null.
            json c{{"object", call.asset ? json(call.asset->path) : ObjectName(call.object.Get())},
                   {"method", call.method ? call.method->name : ""}};
            if (auto* comp = call.component.Get()) c["component"] = comp->Type().name;
            calls.push_back(c);
        }
        return calls;
    }
    case FieldKind::List: {
        json list = json::array();
        // `listAt` takes a mutable pointer, but the elements are only read here.
        void* mutableList = const_cast<void*>(p);
        const std::size_t n = f.listSize(p);
        for (std::size_t i = 0; i < n; ++i) list.push_back(FieldValue(*f.element, f.listAt(mutableList, i)));
        return list;
    }
    case FieldKind::Record: {
        json record = json::object();
        // A member's address is worked out from the start of its record, so nested records resolve
        // level by level.
        for (const auto& sub : f.record->fields) record[sub.name] = FieldValue(sub, sub.address(const_cast<void*>(p)));
        return record;
    }
    }
    return nullptr;
}

void DumpInto(const SceneObject& o, json& out) {
    json obj{{"path", o.Path()},
             {"active", o.ActiveInHierarchy()},
             {"activeSelf", o.ActiveSelf()},
             {"tag", o.tag},
             {"position", Vec(o.Position())}};
    json comps = json::array();
    for (const auto& c : o.Components()) {
        json comp{{"type", c->Type().name}, {"enabled", c->IsEnabled()}};
        json fields = json::object();
        json state = json::object();
        // Runtime fields go under "state", the others under "fields".
        for (const auto& f : c->Type().description.fields)
            (f.runtime ? state : fields)[f.name] = FieldValue(f, FieldAddress(f, c.get()));
        comp["fields"] = fields;
        // "state" appears only when the type has runtime fields, while "fields" is written even
        // when empty.
        if (!state.empty()) comp["state"] = state;
        comps.push_back(comp);
    }
    obj["components"] = comps;
    out.push_back(obj);
    for (const auto* child : o.Children()) DumpInto(*child, out);
}

}  // namespace

// The result is an array even for an object without children.
std::string DumpObjectJson(const SceneObject& object) {
    json out = json::array();
    DumpInto(object, out);
    return out.dump(1);
}

std::string DumpWorldJson(const World& world) {
    json objects = json::array();
    for (const auto* root : world.Roots()) DumpInto(*root, objects);
    json doc{{"frame", world.time.frameCount}, {"time", world.time.time}, {"objects", objects}};
    return doc.dump(1);
}

}  // namespace engine
