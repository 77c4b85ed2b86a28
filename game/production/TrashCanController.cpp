#include "game/production/TrashCanController.h"

#include "engine/anim/Animator.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/tween/TweenManager.h"
#include "game/core/Events.h"
#include "game/core/TagManager.h"
#include "game/player/PlayerStackController.h"
#include "engine/audio/AudioSource.h"
#include "game/core/Sounds.h"

namespace {

constexpr const char* kOpenBool = "open";
// The time is summed in physics steps of 0.02 s, whose float sum falls a hair short of an exact
// multiple (15 steps make 0.29999998); a throw is due once the sum is within this of the wait.
constexpr float kTimeEpsilon = 1e-5f;

} // namespace

void TrashCanController::Describe(engine::Fields<TrashCanController>& f) {
    f.Field("trashPos", &TrashCanController::trashPos).Field("_waitTime", &TrashCanController::_waitTime);
    f.State("_time", &TrashCanController::_time);
}

void TrashCanController::OnFirstFrame() {
    anim = Owner().GetComponentInChildren<engine::Animator>();
}

void TrashCanController::OnTriggerStay(engine::Collider& other) {
    engine::SceneObject& o = other.Owner();
    if (!o.CompareTag(TagManager::PLAYER_TAG)) return;
    PlayerStackController* stack = o.GetComponent<PlayerStackController>();
    if (!stack || stack->stackedMaterials.empty()) return;
    engine::World& world = GetWorld();
    _time += world.time.fixedDeltaTime;
    if (_time <= 0.5f * _waitTime + kTimeEpsilon) return;
    if (engine::Animator* lid = anim.Get()) lid->SetBool(kOpenBool, true);
    if (_time < _waitTime - kTimeEpsilon) return;

    const engine::Ref<engine::SceneObject> item = stack->stackedMaterials.back();
    if (engine::SceneObject* thrown = item.Get()) {
        // Off the player's back (so that it does not ride along between landing and going), and
        // out of any jump that was still bringing it into its slot.
        stack->TakeItem(*thrown, nullptr);
        if (engine::SceneObject* target = trashPos.Get())
            world.Tweens().Jump(item, target->Position(), kThrowHeight, 1, kThrowDuration);
        world.Destroy(*thrown, kDestroyDelay);
        engine::AudioSource::PlayFrom(*this, Sounds::kDrop);
    } else {
        stack->stackedMaterials.pop_back();
        stack->StackPositionHandler();
        stack->SaveStack();
    }
    Events::MaterialStackedEvent.Invoke();
    _time = 0.0f;
}

void TrashCanController::OnTriggerExit(engine::Collider&) {
    if (engine::Animator* lid = anim.Get()) lid->SetBool(kOpenBool, false);
}
