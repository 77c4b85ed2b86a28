#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/data/Fields.h"
#include "engine/render/VirtualCamera.h"

#include <cstdint>
#include <vector>

namespace engine {

class Camera;

// Sits on the main camera's object and drives it from the live virtual camera, after everything
// else in the frame has moved (step 9), so the picture shows where targets ended up. When the live
// camera changes the view blends from where the camera was to the new camera's state over
// defaultBlend seconds (ease in and out), following the new camera as it moves; the first live
// camera, or a blend of 0, cuts at once. With no live camera the main camera is left alone.
class CameraBrain : public Component {
public:
    float defaultBlend = 0.5f;

    static void Describe(Fields<CameraBrain>& f);

    VirtualCamera* LiveCamera() const { return live_.Get(); }
    bool IsBlending() const { return blending_; }
    // 0 at the switch, 1 when the blend is over (1 too when not blending).
    float BlendProgress() const;

    // Virtual cameras announce themselves as they activate; the brain also gathers those already
    // active when it activates itself. Ties of priority go by the order in which the cameras
    // activated, which each takes from the world as it does.
    void Register(VirtualCamera& camera);
    // Picks the live camera and moves the main camera now (also what happens every frame).
    void Refresh();

protected:
    void OnActivate() override;
    void OnAfterFrame() override;

private:
    VirtualCamera* PickLive();
    void Apply(const CameraState& state);
    CameraState Current() const;

    std::vector<Ref<VirtualCamera>> cameras_;
    Ref<VirtualCamera> live_;
    bool blending_ = false;
    CameraState blendFrom_;
    double blendElapsed_ = 0.0;
    float blendDuration_ = 0.0f;
    std::uint64_t lastFrame_ = 0;
    bool refreshedOnce_ = false;
};

} // namespace engine
