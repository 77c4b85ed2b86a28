#include "game/economy/BuyZoneReveal.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Collider.h"
#include "engine/tween/TweenManager.h"

void RevealBuyZone(engine::SceneObject* zone) {
    if (!zone) return;
    if (auto* box = zone->GetComponent<engine::BoxCollider>()) box->SetEnabled(true);
    for (int i = 0; i < 2; ++i)
        if (engine::SceneObject* child = zone->GetChild(i)) child->SetActive(true);
}

void ScaleInRevealed(engine::SceneObject& content) {
    content.SetLocalScale(engine::vec3(0.0f));
    content.SetActive(true);
    engine::World& world = content.GetWorld();
    // The walkable grid reads colliders only when it is built, and a bought machine is an obstacle
    // once it stands at full size: workers and customers must walk round it from then on.
    world.Tweens()
        .LocalScale(engine::Ref<engine::SceneObject>(&content), 1.0f, kRevealScaleIn)
        .SetEase(engine::Ease::InBounce)
        .OnComplete([&world] { world.Navigation().MarkGridDirty(); });
}
