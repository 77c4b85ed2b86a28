/*
 * Advances a texture offset every frame, scaled by a multiplier that is 0 when idle, and writes it
 * to one material of the belt mesh.
 */
#include "game/production/UVAnimationMachine.h"

#include "engine/core/World.h"
#include "engine/render/SkinnedMesh.h"

void UVAnimationMachine::Describe(engine::Fields<UVAnimationMachine>& f) {
    f.Field("belt", &UVAnimationMachine::belt)
        .Field("scrollSpeed", &UVAnimationMachine::scrollSpeed)
        .Field("index_material", &UVAnimationMachine::index_material);
    f.State("offSet", &UVAnimationMachine::offSet);
}

void UVAnimationMachine::OnFrame() {
    // At scrollSpeed 1 the offset grows by 0.2 per second; with _stopper at 0 it keeps its value,
    // so the belt later resumes where it stopped.
    offSet += GetWorld().time.deltaTime * scrollSpeed / 5.0f * static_cast<float>(_stopper);
    engine::SkinnedMesh* mesh = belt.Get();
    if (!mesh) return;
    // The first write gives the belt its own material instance; later frames reuse it.
    if (auto material = mesh->GetMaterialForWrite(index_material))
        material->mainTextureOffset = engine::vec2(offSet, 0.0f);
}
