/*
 * Copies registered fields between objects or records by walking their FieldInfo descriptions, and
 * words field kinds for load errors. CopyFields takes engine objects and CopyFieldsAt plain
 * records; both skip runtime fields and pass the others to CopyFieldValue, which recurses into
 * lists and, by way of CopyFieldsAt, into records. The caller's remap function decides which
 * object a copied handle points at.
 */
#include "engine/data/Fields.h"

#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace engine {

const char* FieldKindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Bool: return "a boolean";
    case FieldKind::Int: return "an integer";
    case FieldKind::Float: return "a number";
    case FieldKind::String: return "a string";
    case FieldKind::Vec2: return "an array of 2 numbers";
    case FieldKind::Vec3: return "an array of 3 numbers";
    case FieldKind::Color: return "a colour (an array of 3 or 4 numbers, or \"#rrggbb[aa]\")";
    case FieldKind::Quat: return "Euler angles (an array of 3 numbers)";
    case FieldKind::Enum: return "an enumeration value (its name or number)";
    case FieldKind::ObjectRef: return "an object path or null";
    case FieldKind::ComponentRef: return "a component handle ({\"object\": path, \"component\": type}) or null";
    case FieldKind::AssetRef: return "an asset file under data/ or null";
    case FieldKind::CallList: return "a list of calls";
    case FieldKind::List: return "an array";
    case FieldKind::Record: return "an object of named fields";
    }
    return "a value";
}

namespace {
template <class T>
void CopyAs(void* dst, const void* src) {
    *static_cast<T*>(dst) = *static_cast<const T*>(src);
}
}  // namespace

// Both pointers must lead to storage of the type that f.kind stands for, since the branches cast
// them without a check.
void CopyFieldValue(const FieldInfo& f, void* dst, const void* src, const RemapFn& remap) {
    switch (f.kind) {
    case FieldKind::Bool: CopyAs<bool>(dst, src); break;
    case FieldKind::Int: CopyAs<int>(dst, src); break;
    case FieldKind::Float: CopyAs<float>(dst, src); break;
    case FieldKind::String: CopyAs<std::string>(dst, src); break;
    case FieldKind::Vec2: CopyAs<vec2>(dst, src); break;
    case FieldKind::Vec3: CopyAs<vec3>(dst, src); break;
    case FieldKind::Color: CopyAs<vec4>(dst, src); break;
    case FieldKind::Quat: CopyAs<quat>(dst, src); break;
    case FieldKind::Enum: f.setEnum(dst, f.getEnum(src)); break;
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef: {
        // Reading through RefBase lets one branch serve handles of any target type; it relies on
        // the RefBase part lying at the handle's own address.
        const auto& from = *static_cast<const RefBase*>(src);
        auto& to = *static_cast<RefBase*>(dst);
        Object* target = from.GetObject();
        // An empty handle clears the destination and is not passed to remap, so remap needs no
        // null case.
        to.SetObject(target ? remap(target) : nullptr);
        break;
    }
    case FieldKind::AssetRef: f.setAsset(dst, f.getAsset(src)); break;
    case FieldKind::CallList: {
        const auto& from = *static_cast<const CallList*>(src);
        auto& to = *static_cast<CallList*>(dst);
        // The whole list is copied first, then its non-empty handles are replaced through remap.
        to = from;
        for (auto& call : to.calls) {
            if (auto* o = call.object.Get()) call.object = Ref<SceneObject>(static_cast<SceneObject*>(remap(o)));
            if (auto* c = call.component.Get()) call.component = Ref<Component>(static_cast<Component*>(remap(c)));
        }
        break;
    }
    case FieldKind::List: {
        const std::size_t n = f.listSize(src);
        // Resizing first gives each index storage: 3 source elements make dst 3 long, whatever its
        // length was.
        f.listResize(dst, n);
        for (std::size_t i = 0; i < n; ++i)
            CopyFieldValue(*f.element, f.listAt(dst, i), f.listAt(const_cast<void*>(src), i), remap);
        break;
    }
    case FieldKind::Record: CopyFieldsAt(*f.record, dst, src, remap); break;
    }
}

void CopyFields(const TypeDescription& d, Object& dst, const Object& src, const RemapFn& remap) {
    // Field addresses of an engine object are computed from its Object base, which FieldAddress
    // passes on; a record has no such base and uses its plain address.
    for (const auto& f : d.fields)
        if (!f.runtime) CopyFieldValue(f, FieldAddress(f, &dst), FieldAddress(f, &src), remap);
}

void CopyFieldsAt(const TypeDescription& d, void* dst, const void* src, const RemapFn& remap) {
    for (const auto& f : d.fields)
        if (!f.runtime) CopyFieldValue(f, f.address(dst), f.address(const_cast<void*>(src)), remap);
}

}  // namespace engine
