/*
 * Chooses one virtual camera per refresh and writes its state, or a mix on the way to it, to the
 * owner's transform and Camera. Refresh runs after each frame and can also be called directly; it
 * picks first, then starts or advances a blend, then applies. The list of weak candidates is
 * filled by Register and pruned in PickLive.
 */
#include "engine/render/CameraBrain.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/routine/Scheduler.h"

#include <algorithm>
#include <vector>

namespace engine {

void CameraBrain::Describe(Fields<CameraBrain>& f) {
    f.Field("defaultBlend", &CameraBrain::defaultBlend);
}

void CameraBrain::Register(VirtualCamera& camera) {
    for (const auto& r : cameras_)
        if (r.Get() == &camera) return;
    cameras_.emplace_back(&camera);
}

// Gathers first and registers afterwards; inactive cameras are passed over here.
void CameraBrain::OnActivate() {
    std::vector<VirtualCamera*> found;
    for (SceneObject* root : GetWorld().Roots())
        if (root->ActiveInHierarchy()) root->GetComponentsInChildren(found);
    for (VirtualCamera* c : found) {
        const bool known = std::any_of(cameras_.begin(), cameras_.end(),
                                       [c](const Ref<VirtualCamera>& r) { return r.Get() == c; });
        if (!known && c->IsActiveAndEnabled()) Register(*c);
    }
}

void CameraBrain::OnAfterFrame() {
    Refresh();
}

// This is the linear share of time, not the eased weight that Refresh mixes with.
float CameraBrain::BlendProgress() const {
    if (!blending_ || blendDuration_ <= 0.0f) return 1.0f;
    return Clamp01(static_cast<float>(blendElapsed_) / blendDuration_);
}

VirtualCamera* CameraBrain::PickLive() {
    // Dead references must go first, since the loop below dereferences each entry unchecked.
    cameras_.erase(
        std::remove_if(cameras_.begin(), cameras_.end(), [](const Ref<VirtualCamera>& r) { return !r; }),
        cameras_.end());
    VirtualCamera* best = nullptr;
    for (const auto& r : cameras_) {
        VirtualCamera* c = r.Get();
        if (!c->IsActiveAndEnabled()) continue;
        // Higher priority wins, and on a tie the later activation stamp.
        if (!best || c->priority > best->priority ||
            (c->priority == best->priority && c->activation_ > best->activation_))
            best = c;
    }
    return best;
}

CameraState CameraBrain::Current() const {
    CameraState s;
    s.position = Owner().Position();
    s.rotation = Owner().Rotation();
    if (const Camera* cam = Owner().GetComponent<Camera>()) s.fieldOfView = cam->fieldOfView;
    return s;
}

void CameraBrain::Apply(const CameraState& state) {
    Owner().SetPosition(state.position);
    Owner().SetRotation(state.rotation);
    if (Camera* cam = Owner().GetComponent<Camera>()) cam->fieldOfView = state.fieldOfView;
}

void CameraBrain::Refresh() {
    const World& world = GetWorld();
    const std::uint64_t frame = world.time.frameCount;
    // Time is added once per frame number, so further calls to Refresh within a frame do not speed
    // up the blend.
    const bool newFrame = refreshedOnce_ && frame != lastFrame_;
    const bool firstView = !refreshedOnce_ || !live_.IsAssigned();
    refreshedOnce_ = true;
    lastFrame_ = frame;

    VirtualCamera* best = PickLive();
    if (best != live_.Get()) {
        if (best && !firstView && defaultBlend > 0.0f) {
            blending_ = true;
            // Read back from the owner, so a switch in the middle of a blend starts from the mixed
            // view now showing, without a jump.
            blendFrom_ = Current();
            blendElapsed_ = 0.0;
            blendDuration_ = defaultBlend;
        } else {
            blending_ = false;
        }
        live_ = Ref<VirtualCamera>(best);
    } else if (blending_ && newFrame) {
        blendElapsed_ += static_cast<double>(world.time.deltaTime);
    }
    if (!best) {
        blending_ = false;
        return;
    }
    const CameraState target = best->State();
    if (!blending_) {
        Apply(target);
        return;
    }
    // The duration is above zero here, because a blend starts only when defaultBlend is.
    const double t = blendElapsed_ / static_cast<double>(blendDuration_);
    if (t + Scheduler::kTimeEpsilon >= 1.0) {
        blending_ = false;
        Apply(target);
        return;
    }
    // Smoothstep: 0.125 s into a 0.5 s blend, t = 0.25 and w = 0.0625 * 2.5 = 0.15625.
    const float w = static_cast<float>(t * t * (3.0 - 2.0 * t));
    CameraState mixed;
    mixed.position = glm::mix(blendFrom_.position, target.position, w);
    mixed.rotation = glm::normalize(glm::slerp(blendFrom_.rotation, target.rotation, w));
    mixed.fieldOfView = Lerp(blendFrom_.fieldOfView, target.fieldOfView, w);
    Apply(mixed);
}

} // namespace engine
