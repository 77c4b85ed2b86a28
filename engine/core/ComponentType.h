#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <type_traits>
#include <typeinfo>

#include <nlohmann/json_fwd.hpp>

#include "engine/data/Fields.h"
#include "engine/data/LoadError.h"

namespace engine {

class Component;
class Collider;
class Asset;

// Which lifecycle hooks a component type overrides; the world lists a component for a
// per-frame pass only when its type has that hook.
enum HookBits : std::uint32_t {
    kHookFrame = 1u << 0,
    kHookAfterFrame = 1u << 1,
    kHookPhysicsStep = 1u << 2,
    kHookFirstFrame = 1u << 3,
    kHookTrigger = 1u << 4,
};

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;  // null for an abstract type
    TypeDescription description;
    std::uint32_t hooks = 0;
    bool registered = false;
    // Its place among the component types known to the process, in the order they became known:
    // worlds keep their per-type lists of components in a table indexed by it.
    std::uint32_t index = 0;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
};

struct AssetType {
    std::string name;
    std::function<std::shared_ptr<Asset>()> create;
    TypeDescription description;
    bool registered = false;
    // For assets with nested structure (animation graphs): reads the whole JSON document instead
    // of the registered fields, reporting problems as LoadErrors of `file`.
    using JsonReader = std::function<void(Asset& asset, const nlohmann::json& doc, const std::string& file,
                                          std::vector<LoadError>& errors)>;
    JsonReader readJson;

    const FieldInfo* FindField(std::string_view n) const;
    const MethodInfo* FindMethod(std::string_view n) const;
};

// Process-wide type metadata (like RTTI): a type's name, factory, hooks and fields. It holds
// no game state, so worlds built one after another never see each other through it.
class TypeRegistry {
public:
    static TypeRegistry& Instance();

    template <class T>
    ComponentType& ComponentOf();
    template <class T>
    AssetType& AssetOf();

    // Makes T loadable from data under `name`.
    template <class T>
    ComponentType& Register(std::string name) {
        ComponentType& t = ComponentOf<T>();
        Rename(t, std::move(name));
        return t;
    }
    template <class T>
    AssetType& RegisterAsset(std::string name) {
        AssetType& t = AssetOf<T>();
        RenameAsset(t, std::move(name));
        return t;
    }

    const ComponentType* FindComponent(std::string_view name) const;
    const AssetType* FindAsset(std::string_view name) const;
    std::vector<const ComponentType*> AllComponents() const;

private:
    void Rename(ComponentType& t, std::string name);
    void RenameAsset(AssetType& t, std::string name);

    std::map<std::type_index, std::unique_ptr<ComponentType>> components_;
    std::map<std::type_index, std::unique_ptr<AssetType>> assets_;
    std::map<std::string, ComponentType*, std::less<>> componentsByName_;
    std::map<std::string, AssetType*, std::less<>> assetsByName_;
};

namespace detail {

// A hook counts as overridden when naming it through T finds a declaration other than
// Component's own. Component declares its hooks public, so a name that T makes inaccessible
// (a protected or private override) is T's own declaration too. Nothing derives from T, so this
// works for types declared `final`.
#define ENGINE_HOOK_OVERRIDDEN(T, Hook, Fn)                                        \
    [] {                                                                          \
        if constexpr (requires { &T::Hook; })                                     \
            return !std::is_same_v<decltype(&T::Hook), Fn engine::Component::*>;  \
        else                                                                      \
            return true;                                                          \
    }()

template <class T>
constexpr std::uint32_t HookBitsOf() {
    using Plain = void();
    using Trigger = void(engine::Collider&);
    std::uint32_t bits = 0;
    if (ENGINE_HOOK_OVERRIDDEN(T, OnFrame, Plain)) bits |= kHookFrame;
    if (ENGINE_HOOK_OVERRIDDEN(T, OnAfterFrame, Plain)) bits |= kHookAfterFrame;
    if (ENGINE_HOOK_OVERRIDDEN(T, OnPhysicsStep, Plain)) bits |= kHookPhysicsStep;
    if (ENGINE_HOOK_OVERRIDDEN(T, OnFirstFrame, Plain)) bits |= kHookFirstFrame;
    if (ENGINE_HOOK_OVERRIDDEN(T, OnTriggerEnter, Trigger) || ENGINE_HOOK_OVERRIDDEN(T, OnTriggerStay, Trigger) ||
        ENGINE_HOOK_OVERRIDDEN(T, OnTriggerExit, Trigger))
        bits |= kHookTrigger;
    return bits;
}

#undef ENGINE_HOOK_OVERRIDDEN

template <class T>
const ComponentType* ComponentTypeOf() {
    return &TypeRegistry::Instance().ComponentOf<T>();
}
template <class T>
const AssetType* AssetTypeOf() {
    return &TypeRegistry::Instance().AssetOf<T>();
}

}  // namespace detail

template <class T>
ComponentType& TypeRegistry::ComponentOf() {
    auto& slot = components_[std::type_index(typeid(T))];
    if (!slot) {
        slot = std::make_unique<ComponentType>();
        slot->name = typeid(T).name();
        slot->index = static_cast<std::uint32_t>(components_.size() - 1);
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            slot->create = [] { return std::unique_ptr<engine::Component>(new T()); };
        slot->hooks = detail::HookBitsOf<T>();
        if constexpr (requires(Fields<T>& f) { T::Describe(f); }) {
            Fields<T> f(slot->description);
            T::Describe(f);
        }
    }
    return *slot;
}

template <class T>
AssetType& TypeRegistry::AssetOf() {
    auto& slot = assets_[std::type_index(typeid(T))];
    if (!slot) {
        slot = std::make_unique<AssetType>();
        slot->name = typeid(T).name();
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            slot->create = [] { return std::shared_ptr<Asset>(std::make_shared<T>()); };
        if constexpr (requires(Fields<T>& f) { T::Describe(f); }) {
            Fields<T> f(slot->description);
            T::Describe(f);
        }
    }
    return *slot;
}

template <class T>
const ComponentType& TypeOf() {
    static const ComponentType& t = TypeRegistry::Instance().ComponentOf<T>();
    return t;
}

}  // namespace engine
