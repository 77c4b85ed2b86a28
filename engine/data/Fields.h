#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Asset.h"
#include "engine/data/CallList.h"

namespace engine {

class Component;
class SceneObject;
struct ComponentType;
struct AssetType;

enum class FieldKind {
    Bool, Int, Float, String, Vec2, Vec3, Color, Quat, Enum,
    ObjectRef, ComponentRef, AssetRef, CallList, List, Record
};

const char* FieldKindName(FieldKind kind);

// One registered field of a component or asset type. The same description serves loading from
// data, copying (with handle remapping) and the inspector.
struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    // Runtime state: shown by the world dump and the inspector, never read from data files nor
    // copied by Instantiate (a copy starts with the type's defaults, like any unregistered member).
    bool runtime = false;
    // The field's address inside its owner, given the owner's address as a void* (for an engine
    // object, the address of its Object base: use FieldAddress). Unused for list elements.
    std::function<void*(void*)> address;

    // Enum: read and write as int; names[i] is the name of value i where given.
    std::function<int(const void*)> getEnum;
    std::function<void(void*, int)> setEnum;
    std::vector<std::string> enumNames;

    // ComponentRef: whether a component is of the handle's type, and that type's name.
    std::function<bool(const Component*)> acceptsComponent;
    const ComponentType* componentType = nullptr;

    // AssetRef: the asset type's check and accessors of the shared pointer.
    std::function<bool(const Asset*)> acceptsAsset;
    std::function<std::shared_ptr<Asset>(const void*)> getAsset;
    std::function<void(void*, std::shared_ptr<Asset>)> setAsset;
    const AssetType* assetType = nullptr;

    // List: the element description, and size / resize / element access of the vector.
    std::shared_ptr<FieldInfo> element;
    std::function<std::size_t(const void*)> listSize;
    std::function<void(void*, std::size_t)> listResize;
    std::function<void*(void*, std::size_t)> listAt;

    // Record: a plain struct with its own Describe, nested in a component or asset.
    std::shared_ptr<struct TypeDescription> record;

    // Enum or String that may instead name a data file ("models/press.json"): the file is read
    // into the owner's asset field of this name, and an enum takes `orAssetEnumValue`.
    std::string orAssetField;
    int orAssetEnumValue = 0;
};

struct MethodInfo {
    std::string name;
    CallArg::Kind argKind = CallArg::Kind::None;
    std::function<void(Object&, const CallArg&)> invoke;
};

struct TypeDescription {
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
};

inline void* FieldAddress(const FieldInfo& f, Object* owner) { return f.address(static_cast<void*>(owner)); }
inline void* FieldAddress(const FieldInfo& f, const Object* owner) {
    return f.address(static_cast<void*>(const_cast<Object*>(owner)));
}

template <class T>
class Fields;

namespace detail {

template <class M>
struct FieldTraits;

template <class M>
void FillValue(FieldInfo& f);

template <class T>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {
    using Element = E;
};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {
    using Target = T;
};

template <class T>
const ComponentType* ComponentTypeOf();
template <class T>
const AssetType* AssetTypeOf();

template <class M>
void FillValue(FieldInfo& f) {
    if constexpr (std::is_same_v<M, bool>) f.kind = FieldKind::Bool;
    else if constexpr (std::is_same_v<M, int>) f.kind = FieldKind::Int;
    else if constexpr (std::is_same_v<M, float>) f.kind = FieldKind::Float;
    else if constexpr (std::is_same_v<M, std::string>) f.kind = FieldKind::String;
    else if constexpr (std::is_same_v<M, vec2>) f.kind = FieldKind::Vec2;
    else if constexpr (std::is_same_v<M, vec3>) f.kind = FieldKind::Vec3;
    else if constexpr (std::is_same_v<M, vec4>) f.kind = FieldKind::Color;
    else if constexpr (std::is_same_v<M, quat>) f.kind = FieldKind::Quat;
    else if constexpr (std::is_same_v<M, CallList>) f.kind = FieldKind::CallList;
    else if constexpr (std::is_enum_v<M>) {
        f.kind = FieldKind::Enum;
        f.getEnum = [](const void* p) { return static_cast<int>(*static_cast<const M*>(p)); };
        f.setEnum = [](void* p, int v) { *static_cast<M*>(p) = static_cast<M>(v); };
    } else if constexpr (IsRef<M>::value) {
        using Target = typename IsRef<M>::Target;
        if constexpr (std::is_same_v<Target, SceneObject>) {
            f.kind = FieldKind::ObjectRef;
        } else {
            f.kind = FieldKind::ComponentRef;
            f.acceptsComponent = [](const Component* c) { return dynamic_cast<const Target*>(c) != nullptr; };
            f.componentType = ComponentTypeOf<Target>();
        }
    } else if constexpr (IsShared<M>::value) {
        using Target = typename IsShared<M>::Target;
        static_assert(std::is_base_of_v<Asset, Target>, "shared fields hold data assets");
        f.kind = FieldKind::AssetRef;
        f.acceptsAsset = [](const Asset* a) { return dynamic_cast<const Target*>(a) != nullptr; };
        f.getAsset = [](const void* p) {
            return std::static_pointer_cast<Asset>(*static_cast<const std::shared_ptr<Target>*>(p));
        };
        f.setAsset = [](void* p, std::shared_ptr<Asset> a) {
            *static_cast<std::shared_ptr<Target>*>(p) = std::dynamic_pointer_cast<Target>(a);
        };
        f.assetType = AssetTypeOf<Target>();
    } else if constexpr (IsVector<M>::value) {
        using E = typename IsVector<M>::Element;
        f.kind = FieldKind::List;
        f.element = std::make_shared<FieldInfo>();
        f.element->name = f.name + "[]";
        FillValue<E>(*f.element);
        f.listSize = [](const void* p) { return static_cast<const M*>(p)->size(); };
        f.listResize = [](void* p, std::size_t n) { static_cast<M*>(p)->resize(n); };
        f.listAt = [](void* p, std::size_t i) -> void* { return &(*static_cast<M*>(p))[i]; };
    } else if constexpr (requires(Fields<M>& fm) { M::Describe(fm); }) {
        f.kind = FieldKind::Record;
        f.record = std::make_shared<TypeDescription>();
        Fields<M> fm(*f.record);
        M::Describe(fm);
    } else {
        static_assert(sizeof(M) == 0, "this field type cannot be registered");
    }
}

}  // namespace detail

// The builder a type's `static void Describe(engine::Fields<T>& f)` fills: its fields in
// declaration order, and the methods that scene-set call lists may name.
template <class T>
class Fields {
public:
    explicit Fields(TypeDescription& d) : d_(&d) {}

    template <class M, class C>
    Fields& Field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the member belongs to another type");
        FieldInfo f;
        f.name = name;
        if constexpr (std::is_base_of_v<Object, C>)
            f.address = [member](void* o) -> void* { return &(static_cast<C*>(static_cast<Object*>(o))->*member); };
        else
            f.address = [member](void* o) -> void* { return &(static_cast<C*>(o)->*member); };
        detail::FillValue<M>(f);
        d_->fields.push_back(std::move(f));
        return *this;
    }
    // Registers a member that is runtime state: the world dump shows it under "state" so that
    // tests and tools see what decides behaviour (a stack's items, a place's occupancy), but data
    // files cannot set it and copies do not inherit it.
    template <class M, class C>
    Fields& State(const char* name, M C::*member) {
        Field(name, member);
        d_->fields.back().runtime = true;
        return *this;
    }
    // Names the values of the last registered enum field (index = value).
    Fields& EnumNames(std::vector<std::string> names) {
        d_->fields.back().enumNames = std::move(names);
        return *this;
    }

    // Lets the last registered enum or string field name a data file as well, read into the
    // asset field `assetField` (registered on the same type); an enum then takes `enumValue`.
    Fields& OrAsset(const char* assetField, int enumValue = 0) {
        d_->fields.back().orAssetField = assetField;
        d_->fields.back().orAssetEnumValue = enumValue;
        return *this;
    }

    template <class C>
    Fields& Method(const char* name, void (C::*m)()) {
        d_->methods.push_back({name, CallArg::Kind::None,
                               [m](Object& o, const CallArg&) { (static_cast<C&>(o).*m)(); }});
        return *this;
    }
    template <class C>
    Fields& Method(const char* name, void (C::*m)(bool)) {
        d_->methods.push_back({name, CallArg::Kind::Bool,
                               [m](Object& o, const CallArg& a) { (static_cast<C&>(o).*m)(a.b); }});
        return *this;
    }
    template <class C>
    Fields& Method(const char* name, void (C::*m)(int)) {
        d_->methods.push_back({name, CallArg::Kind::Int,
                               [m](Object& o, const CallArg& a) { (static_cast<C&>(o).*m)(a.i); }});
        return *this;
    }
    template <class C>
    Fields& Method(const char* name, void (C::*m)(float)) {
        d_->methods.push_back({name, CallArg::Kind::Float,
                               [m](Object& o, const CallArg& a) { (static_cast<C&>(o).*m)(a.f); }});
        return *this;
    }
    template <class C>
    Fields& Method(const char* name, void (C::*m)(const std::string&)) {
        d_->methods.push_back({name, CallArg::Kind::String,
                               [m](Object& o, const CallArg& a) { (static_cast<C&>(o).*m)(a.s); }});
        return *this;
    }

    // Adds the fields and methods of a registered base type.
    template <class B>
    Fields& Inherit() {
        static_assert(std::is_base_of_v<B, T>);
        Fields<B> base(*d_);
        B::Describe(base);
        return *this;
    }

private:
    TypeDescription* d_;
};

// Copies one field from src to dst; handles that point into the copied tree are remapped.
using RemapFn = std::function<Object*(Object*)>;
void CopyFieldValue(const FieldInfo& f, void* dst, const void* src, const RemapFn& remap);
void CopyFields(const TypeDescription& d, Object& dst, const Object& src, const RemapFn& remap);
// The same for a record (or any owner) given by its plain address.
void CopyFieldsAt(const TypeDescription& d, void* dst, const void* src, const RemapFn& remap);

}  // namespace engine

// The templates above that look types up by T are defined with the registry.
#include "engine/core/ComponentType.h"
