/*
 * Switches one referenced effect object on and off in answer to two global events. The
 * subscriptions last from activation to deactivation, and both handlers can also be reached by
 * name through Describe.
 */
#include "game/presentation/UICameraController.h"

#include "engine/core/SceneObject.h"
#include "game/core/Events.h"

void UICameraController::Describe(engine::Fields<UICameraController>& f) {
    f.Field("_particleConfetiEffect", &UICameraController::_particleConfetiEffect);
    f.Method("EnableConfetties", &UICameraController::EnableConfetties)
        .Method("DisableConfetties", &UICameraController::DisableConfetties);
}

void UICameraController::OnActivate() {
    Events::LevelCompletedEvent.Add(Callback<>(this, &UICameraController::EnableConfetties));
    Events::StopConfettiesEvent.Add(Callback<>(this, &UICameraController::DisableConfetties));
}

// Remove is given newly built callbacks, so each must name the same object and method as its Add;
// a subscription added in OnActivate needs its counterpart here.
void UICameraController::OnDeactivate() {
    Events::LevelCompletedEvent.Remove(Callback<>(this, &UICameraController::EnableConfetties));
    Events::StopConfettiesEvent.Remove(Callback<>(this, &UICameraController::DisableConfetties));
}

void UICameraController::EnableConfetties() {
    if (engine::SceneObject* confetti = _particleConfetiEffect.Get()) confetti->SetActive(true);
}

void UICameraController::DisableConfetties() {
    if (engine::SceneObject* confetti = _particleConfetiEffect.Get()) confetti->SetActive(false);
}
