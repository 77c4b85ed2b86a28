#include "game/player/ItemHandOver.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/tween/TweenManager.h"

namespace ItemHandOver {

namespace {

// A completion may start another tween on the item (a slide out that ends in a jump onto the
// pile); that one is the old owner's as well. A few rounds settle every chain the game builds.
constexpr int kCompletionRounds = 4;

} // namespace

void Take(engine::SceneObject& item, engine::SceneObject* newParent) {
    engine::TweenManager& tweens = item.GetWorld().Tweens();
    const engine::Ref<engine::SceneObject> ref(&item);
    const engine::vec3 position = item.Position();
    const engine::quat rotation = item.Rotation();
    const engine::vec3 scale = item.LocalScale();
    for (int round = 0; round < kCompletionRounds; ++round)
        if (tweens.Kill(ref, true) == 0) break;
    tweens.Kill(ref, false);
    item.SetPosition(position);
    item.SetRotation(rotation);
    item.SetLocalScale(scale);
    item.SetParent(newParent, true);
}

} // namespace ItemHandOver
