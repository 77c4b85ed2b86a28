/*
 * Answers a global request for an effect by taking an object from the pool by tag, placing it,
 * making sure it has a UI particle renderer and playing it at the requested scale. The stop
 * actions are set before Play, so the effect already knows how to end when it starts. A request is
 * dropped silently when there is no pool or no object for it.
 */
#include "game/presentation/VfxManager.h"

#include "engine/core/SceneObject.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/UIParticleRenderer.h"
#include "game/core/Events.h"
#include "game/core/PoolSystem.h"
#include "game/core/UIManager.h"

void VfxManager::OnActivate() {
    Events::SpawnVFXForUIEvent.Add(Callback<std::string, glm::vec3, float>(this, &VfxManager::SpawnVFXForUI));
}

void VfxManager::OnDeactivate() {
    Events::SpawnVFXForUIEvent.Remove(
        Callback<std::string, glm::vec3, float>(this, &VfxManager::SpawnVFXForUI));
}

void VfxManager::SpawnVFXForUI(std::string tag, glm::vec3 position, float scaleOfVFX) {
    PoolSystem* pool = PoolSystem::instance.Get();
    if (!pool) return;
    Managers::UIManager* ui = Managers::UIManager::Instance();
    engine::SceneObject* obj = pool->SpawnFromPool(tag, ui ? &ui->Owner() : nullptr);
    if (!obj) return;
    obj->SetPosition(position);
    obj->SetRotation(engine::kIdentityRotation);
    auto* renderer = obj->GetComponent<engine::UIParticleRenderer>();
    // Added only when missing, so an object reused from the pool does not collect a second
    // renderer.
    if (!renderer) renderer = &obj->AddComponent<engine::UIParticleRenderer>();
    if (!MakeParticleSystemDisableAfterPlay(*obj)) return;
    renderer->SetScale(scaleOfVFX);
    renderer->Play();
}

bool VfxManager::MakeParticleSystemDisableAfterPlay(engine::SceneObject& obj) {
    auto* own = obj.GetComponent<engine::ParticleSystem>();
    if (!own) return false;
    own->stopAction = engine::ParticleStopAction::Deactivate;
    for (engine::SceneObject* child : obj.Children()) {
        auto* system = child->GetComponent<engine::ParticleSystem>();
        if (!system) break;
        system->stopAction = engine::ParticleStopAction::Deactivate;
        // A child that finished before its parent switched itself off on an earlier use; a
        // pooled effect must show all its parts again.
        child->SetActive(true);
    }
    return true;
}
