/*
 * Stores a material's values and its named floats, which are found by a linear search on the exact
 * name. Reading and writing both stop at the first match, so a later duplicate of a name has no
 * effect.
 */
#include "engine/render/Material.h"

#include "engine/core/ComponentType.h"

namespace engine {

void MaterialFloat::Describe(Fields<MaterialFloat>& f) {
    f.Field("name", &MaterialFloat::name).Field("value", &MaterialFloat::value);
}

void Material::Describe(Fields<Material>& f) {
    f.Field("shader", &Material::shader).Field("color", &Material::color);
    f.Field("mainTexture", &Material::mainTexture);
    f.Field("mainTextureOffset", &Material::mainTextureOffset)
        .Field("mainTextureScale", &Material::mainTextureScale);
    f.Field("floats", &Material::floats);
}

bool Material::HasFloat(std::string_view name) const {
    for (const auto& p : floats)
        if (p.name == name) return true;
    return false;
}

float Material::GetFloat(std::string_view name, float fallback) const {
    for (const auto& p : floats)
        if (p.name == name) return p.value;
    return fallback;
}

void Material::SetFloat(const std::string& name, float value) {
    for (auto& p : floats)
        if (p.name == name) {
            p.value = value;
            return;
        }
    floats.push_back({name, value});
}

// Copies field by field, so a new field of Material must be added here too. The floats are copied
// by value, so writing them leaves the original alone, while the texture pointer is shared with
// it.
std::shared_ptr<Material> Material::Clone() const {
    auto copy = std::make_shared<Material>();
    copy->shader = shader;
    copy->color = color;
    copy->mainTexture = mainTexture;
    copy->mainTextureOffset = mainTextureOffset;
    copy->mainTextureScale = mainTextureScale;
    copy->floats = floats;
    copy->assetType = &TypeRegistry::Instance().AssetOf<Material>();
    copy->isInstance_ = true;
    return copy;
}

} // namespace engine
