/*
 * Looks up types by registered name, and fields and methods by name within a type's description.
 * Lookups by type name go through maps that only Rename and RenameAsset fill, so a type known just
 * through ComponentOf is not found; a failed lookup answers null.
 */
#include "engine/core/ComponentType.h"

namespace engine {

const FieldInfo* ComponentType::FindField(std::string_view n) const {
    for (const auto& f : description.fields)
        if (f.name == n) return &f;
    return nullptr;
}

const MethodInfo* ComponentType::FindMethod(std::string_view n) const {
    for (const auto& m : description.methods)
        if (m.name == n) return &m;
    return nullptr;
}

const MethodInfo* AssetType::FindMethod(std::string_view n) const {
    for (const auto& m : description.methods)
        if (m.name == n) return &m;
    return nullptr;
}

const FieldInfo* AssetType::FindField(std::string_view n) const {
    for (const auto& f : description.fields)
        if (f.name == n) return &f;
    return nullptr;
}

TypeRegistry& TypeRegistry::Instance() {
    // Built on the first call, so registrations made during static initialization find it ready.
    static TypeRegistry registry;
    return registry;
}

void TypeRegistry::Rename(ComponentType& t, std::string name) {
    t.name = std::move(name);
    t.registered = true;
    // The latest type registered under a name wins; an earlier name of the same type stays in the
    // map as well.
    componentsByName_[t.name] = &t;
}

void TypeRegistry::RenameAsset(AssetType& t, std::string name) {
    t.name = std::move(name);
    t.registered = true;
    assetsByName_[t.name] = &t;
}

const ComponentType* TypeRegistry::FindComponent(std::string_view name) const {
    auto it = componentsByName_.find(name);
    return it == componentsByName_.end() ? nullptr : it->second;
}

const AssetType* TypeRegistry::FindAsset(std::string_view name) const {
    auto it = assetsByName_.find(name);
    return it == assetsByName_.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> TypeRegistry::AllComponents() const {
    std::vector<const ComponentType*> all;
    // The map is sorted, so types come out in name order, not in index order.
    for (auto& [name, t] : componentsByName_) all.push_back(t);
    return all;
}

}  // namespace engine
