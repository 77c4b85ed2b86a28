/*
 * Gives a renderer its own copy of a material only when a caller first asks to write to it.
 * GetMaterialForWrite puts the copy in the slot and remembers it in instances_; OwnsMaterial
 * compares the two, so a later write reuses the copy until the slot is given another material.
 */
#include "engine/render/Renderer.h"

#include "engine/core/SceneObject.h"

namespace engine {

void Renderer::Describe(Fields<Renderer>& f) {
    f.Field("materials", &Renderer::materials);
}

std::shared_ptr<Material> Renderer::SharedMaterial(int slot) const {
    return ValidSlot(slot) ? materials[static_cast<std::size_t>(slot)] : nullptr;
}

bool Renderer::OwnsMaterial(int slot) const {
    if (!ValidSlot(slot) || static_cast<std::size_t>(slot) >= instances_.size()) return false;
    const auto& current = materials[static_cast<std::size_t>(slot)];
    // An empty slot is ruled out first, since an expired weak pointer locks to null and would
    // compare equal to it.
    return current && instances_[static_cast<std::size_t>(slot)].lock() == current;
}

std::shared_ptr<Material> Renderer::GetMaterialForWrite(int slot) {
    if (!ValidSlot(slot)) return nullptr;
    const auto index = static_cast<std::size_t>(slot);
    if (OwnsMaterial(slot)) return materials[index];
    std::shared_ptr<Material> instance;
    if (const auto& shared = materials[index]) {
        instance = shared->Clone();
        instance->source_ = shared;
    } else {
        instance = std::make_shared<Material>();
        instance->assetType = &TypeRegistry::Instance().AssetOf<Material>();
        instance->isInstance_ = true;
    }
    materials[index] = instance;
    // instances_ grows only here, which is why OwnsMaterial checks its size as well as the slot.
    if (instances_.size() < materials.size()) instances_.resize(materials.size());
    instances_[index] = instance;
    return instance;
}

void Renderer::SetMaterial(int slot, std::shared_ptr<Material> material) {
    if (!ValidSlot(slot)) return;
    materials[static_cast<std::size_t>(slot)] = std::move(material);
}

} // namespace engine
