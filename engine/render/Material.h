#pragma once

#include "engine/core/Math.h"
#include "engine/data/Asset.h"
#include "engine/data/Fields.h"
#include "engine/ui/Sprite.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One named number of a material ("_FillLine").
struct MaterialFloat {
    std::string name;
    float value = 0.0f;

    static void Describe(Fields<MaterialFloat>& f);
};

// How a surface is drawn: a shader name the front-end knows, a main colour, a main texture with
// its offset and scale, and named float properties. A material file is shared by every renderer
// that names it; a renderer that writes it gets its own instance (Renderer::GetMaterialForWrite).
class Material : public Asset {
public:
    std::string shader = "standard";
    Color color{1.0f};
    std::shared_ptr<Sprite> mainTexture;
    vec2 mainTextureOffset{0.0f};
    vec2 mainTextureScale{1.0f};
    std::vector<MaterialFloat> floats;

    static void Describe(Fields<Material>& f);

    bool HasFloat(std::string_view name) const;
    // `fallback` when the material has no such property.
    float GetFloat(std::string_view name, float fallback = 0.0f) const;
    // Adds the property when the material does not have it yet.
    void SetFloat(const std::string& name, float value);

    Color GetColor() const { return color; }
    void SetColor(const Color& c) { color = c; }
    float Alpha() const { return color.w; }
    void SetAlpha(float a) { color.w = a; }

    // A new material with the same values, belonging to no file; it remembers what it copies.
    std::shared_ptr<Material> Clone() const;
    bool IsInstance() const { return isInstance_; }
    // The shared material an instance was made from (null for a shared material, or once that
    // material is no longer loaded).
    std::shared_ptr<Material> Source() const { return source_.lock(); }

private:
    bool isInstance_ = false;
    std::weak_ptr<Material> source_;
    friend class Renderer;
};

} // namespace engine
