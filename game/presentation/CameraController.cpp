/*
 * Moves the camera rig smoothly after the player each frame and can bring another virtual camera
 * forward for a set time. The showing runs as a routine that raises the camera's priority, waits
 * and lowers it again, while the rig goes on following. Other code reaches the rig through the
 * static instance, which holds the controller created last.
 */
#include "game/presentation/CameraController.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/VirtualCamera.h"

void CameraController::Describe(engine::Fields<CameraController>& f) {
    f.Field("player", &CameraController::player)
        .Field("smoothing", &CameraController::smoothing)
        .Field("traning1Show", &CameraController::traning1Show)
        .Field("traning2Show", &CameraController::traning2Show)
        .Field("traning3Show", &CameraController::traning3Show)
        .Field("traning4Show", &CameraController::traning4Show)
        .Field("cashDeskCamera", &CameraController::cashDeskCamera)
        .Field("testCarPlace", &CameraController::testCarPlace)
        .Field("firstCarCamera", &CameraController::firstCarCamera)
        .Field("arrow_1", &CameraController::arrow_1)
        .Field("arrow_2", &CameraController::arrow_2)
        .Field("arrow_3", &CameraController::arrow_3)
        .Field("arrow4CashDesk", &CameraController::arrow4CashDesk)
        .Field("nextObjectToBuy_1", &CameraController::nextObjectToBuy_1)
        .Field("nextObjectToBuy_2", &CameraController::nextObjectToBuy_2)
        .Field("nextObjectToBuy_3", &CameraController::nextObjectToBuy_3)
        .Field("nextObjectToBuy_4", &CameraController::nextObjectToBuy_4)
        .Field("isInTutorial", &CameraController::isInTutorial);
    f.Method("SetIsInTutorial", &CameraController::SetIsInTutorial);
}

void CameraController::OnCreate() {
    instance_ = this;
}

void CameraController::OnDestroy() {
    // Clears the instance only if it is still this one, so a controller created before this one is
    // destroyed keeps its place.
    if (instance_.Get() == this) instance_.Reset();
}

void CameraController::OnFrame() {
    const engine::SceneObject* target = player.Get();
    if (!target) return;
    engine::SceneObject& self = Owner();
    // SmoothDamp updates velocity and needs it again next frame, so it must be kept between calls.
    // The rig heads for the player's exact position, without an offset.
    self.SetPosition(engine::SmoothDamp(self.Position(), target->Position(), velocity, smoothing,
                                        GetWorld().time.deltaTime));
}

void CameraController::ShowThisCameraFor3Sec(engine::Ref<engine::VirtualCamera> cam) {
    StartRoutine(Traning1KameraGecis(std::move(cam)));
}

// The reference is passed by value, so the routine holds its own copy across the wait.
engine::Routine CameraController::Traning1KameraGecis(engine::Ref<engine::VirtualCamera> cam) {
    if (engine::VirtualCamera* c = cam.Get())
        c->SetPriority(kShownPriority);
    else
        co_return;
    co_await engine::Wait(kShowSeconds);
    // The camera is looked up again because it may have been destroyed during the wait; a pointer
    // kept from before could dangle.
    if (engine::VirtualCamera* c = cam.Get()) c->SetPriority(kRestPriority);
}
