#pragma once

#include "engine/core/Component.h"
#include "engine/data/Fields.h"
#include "engine/render/Material.h"

#include <memory>
#include <vector>

namespace engine {

// Base of everything drawn with materials. Slots hold shared materials; the first write through
// GetMaterialForWrite replaces the slot's material by an instance of this renderer's own, so the
// change shows on this renderer only and the shared material (and every other renderer naming
// it) stays as it was. Putting a material into a slot shares it again. Slots past the end answer
// null and ignore writes.
class Renderer : public Component {
public:
    std::vector<std::shared_ptr<Material>> materials;

    static void Describe(Fields<Renderer>& f);

    int MaterialCount() const { return static_cast<int>(materials.size()); }
    std::shared_ptr<Material> SharedMaterial(int slot = 0) const;
    std::shared_ptr<Material> GetMaterialForWrite(int slot = 0);
    void SetMaterial(int slot, std::shared_ptr<Material> material);
    void SetMaterial(std::shared_ptr<Material> material) { SetMaterial(0, std::move(material)); }
    // Whether the slot holds an instance made by this renderer.
    bool OwnsMaterial(int slot) const;

private:
    bool ValidSlot(int slot) const { return slot >= 0 && slot < MaterialCount(); }
    // The instances this renderer made, by slot. Kept weak and compared with the slot, so a
    // renderer copied from this one (which shares the slot's material) still makes its own.
    std::vector<std::weak_ptr<Material>> instances_;
};

} // namespace engine
