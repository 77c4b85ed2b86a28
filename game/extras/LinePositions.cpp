/*
 * Keeps a two-point line stretched between two objects by rewriting both ends every frame. The
 * first component created becomes the shared instance, and others are not put in its place while
 * it lives.
 */
#include "game/extras/LinePositions.h"

#include "engine/core/SceneObject.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"

void LinePositions::Describe(engine::Fields<LinePositions>& f) {
    f.Field("line", &LinePositions::line).Field("pos2", &LinePositions::pos2);
    f.State("pos1", &LinePositions::pos1).State("width", &LinePositions::width);
}

void LinePositions::OnCreate() {
    if (!instance) instance = this;
}

void LinePositions::OnDestroy() {
    // Only the registered component clears the reference, so destroying another one leaves it
    // intact.
    if (instance.Get() == this) instance.Reset();
}

void LinePositions::OnFirstFrame() {
    engine::LineRenderer* l = line.Get();
    if (!l) return;
    l->SetPositionCount(2);
    // Read once, so later changes to startWidth do not reach the texture scale; a width of 0.5
    // gives a scale of 2.
    width = l->startWidth;
}

void LinePositions::OnFrame() {
    engine::SceneObject* from = pos1.Get();
    engine::LineRenderer* l = line.Get();
    if (!from || !l) return;
    // The texture repeats once per line width, so its arrows keep their shape at any length.
    if (width > 0.0f)
        if (auto material = l->GetMaterialForWrite(0))
            material->mainTextureScale = engine::vec2(1.0f / width, 1.0f);
    const engine::vec3 lift(0.0f, 0.1f, 0.0f);
    l->SetPosition(0, from->Position() + lift);
    // Without pos2 the far end stays where it was last set.
    if (engine::SceneObject* to = pos2.Get()) l->SetPosition(1, to->Position() + lift);
}
