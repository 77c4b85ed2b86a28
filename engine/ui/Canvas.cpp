#include "engine/ui/Canvas.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/UISystem.h"

#include <cmath>

namespace engine {

void Canvas::Describe(Fields<Canvas>& f) {
    f.Field("renderMode", &Canvas::renderMode).EnumNames({"ScreenSpace", "WorldSpace"});
    f.Field("sortOrder", &Canvas::sortOrder).Field("worldCamera", &Canvas::worldCamera);
}

float Canvas::ScaleFor(const vec2& screenSize) {
    return screenSize.y > 0.0f ? screenSize.y / kReferenceHeight : 1.0f;
}

bool Canvas::IsRoot() const {
    // Asked for every canvas in every frame's layout. A dynamic_cast on each component of each
    // ancestor compares type names and cost the busy factory a tenth of its frame; the exact type
    // (no class derives from Canvas) finds the ancestors that hold one, and only those are asked.
    const ComponentType* canvas = &TypeOf<Canvas>();
    for (const SceneObject* o = Owner().Parent(); o; o = o->Parent())
        for (const auto& c : o->Components())
            if (&c->Type() == canvas && o->GetComponent<Canvas>()) return false;
    return true;
}

UIRect Canvas::Frame(const vec2& screenSize) const {
    if (IsScreenSpace()) {
        const vec2 half = screenSize / ScaleFor(screenSize) * 0.5f;
        return {-half, half};
    }
    if (const auto* rt = Owner().GetComponent<RectTransform>())
        return {-rt->pivot * rt->sizeDelta, (vec2(1.0f) - rt->pivot) * rt->sizeDelta};
    return {};
}

mat4 Canvas::ScreenMatrix(const vec2& screenSize) const {
    return TRS(vec3(screenSize * 0.5f, 0.0f), kIdentityRotation, vec3(ScaleFor(screenSize)));
}

void Canvas::PlaceOnScreen(const vec2& screenSize) {
    SceneObject& o = Owner();
    const float s = ScaleFor(screenSize);
    vec3 parentScale(1.0f);
    if (const SceneObject* parent = o.Parent()) parentScale = parent->LossyScale();
    auto divide = [](float v, float by) { return std::fabs(by) > kEpsilon ? v / by : v; };
    // Set only what differs: an unchanged canvas keeps its subtree's cached world matrices.
    const vec3 scale(divide(s, parentScale.x), divide(s, parentScale.y), divide(s, parentScale.z));
    if (o.LocalScale() != scale) o.SetLocalScale(scale);
    if (o.Rotation() != kIdentityRotation) o.SetRotation(kIdentityRotation);
    const vec3 position(screenSize * 0.5f, 0.0f);
    if (o.Position() != position) o.SetPosition(position);
}

Camera* Canvas::ViewCamera() const {
    if (Camera* c = worldCamera.Get()) return c;
    return Camera::Main(GetWorld());
}

void Canvas::OnActivate() {
    GetWorld().UI().AddCanvas(*this);
}
void Canvas::OnDeactivate() {
    GetWorld().UI().RemoveCanvas(*this);
}

} // namespace engine
