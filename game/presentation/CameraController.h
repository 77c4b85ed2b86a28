#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "engine/routine/Routine.h"

namespace engine {
class SceneObject;
class VirtualCamera;
} // namespace engine

// The scene's camera rig: it trails the player (the follow camera hangs on it) and, on request,
// puts another virtual camera in front for a while to show the player a place. Its
// isInTutorial flag holds the player still.
class CameraController : public engine::Component {
public:
    static CameraController* instance() { return instance_.Get(); }

    engine::Ref<engine::SceneObject> player;
    float smoothing = 0.0f;
    engine::Ref<engine::VirtualCamera> traning1Show;
    engine::Ref<engine::VirtualCamera> traning2Show;
    engine::Ref<engine::VirtualCamera> traning3Show;
    engine::Ref<engine::VirtualCamera> traning4Show;
    engine::Ref<engine::VirtualCamera> cashDeskCamera;
    engine::Ref<engine::VirtualCamera> testCarPlace;
    engine::Ref<engine::VirtualCamera> firstCarCamera;
    engine::vec3 velocity{0.0f};
    engine::Ref<engine::SceneObject> arrow_1;
    engine::Ref<engine::SceneObject> arrow_2;
    engine::Ref<engine::SceneObject> arrow_3;
    engine::Ref<engine::SceneObject> arrow4CashDesk;
    engine::Ref<engine::SceneObject> nextObjectToBuy_1;
    engine::Ref<engine::SceneObject> nextObjectToBuy_2;
    engine::Ref<engine::SceneObject> nextObjectToBuy_3;
    engine::Ref<engine::SceneObject> nextObjectToBuy_4;
    bool isInTutorial = false;

    // A shown camera leads at this priority; the player's follow camera sits between the two.
    static constexpr int kShownPriority = 15;
    static constexpr int kRestPriority = 1;
    static constexpr float kShowSeconds = 4.0f;

    static void Describe(engine::Fields<CameraController>& f);

    // Shows `cam` for four seconds (the name is older than the duration).
    void ShowThisCameraFor3Sec(engine::Ref<engine::VirtualCamera> cam);
    engine::Routine Traning1KameraGecis(engine::Ref<engine::VirtualCamera> cam);
    // For scene wiring: no code of the game changes the flag.
    void SetIsInTutorial(bool value) { isInTutorial = value; }

    void OnCreate() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    static inline engine::Ref<CameraController> instance_;
};
