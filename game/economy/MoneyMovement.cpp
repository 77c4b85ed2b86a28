/*
 * Moves, turns and scales one bill along its flight in a single routine, with the scaling handed
 * to Helper::ScaleChanger routines that run beside it. The rise goes to a point fixed when the
 * flight starts, while the dive reads the collector's position again each frame and so follows a
 * moving player. Score is not touched here.
 */
#include "game/economy/MoneyMovement.h"

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "game/core/Helper.h"

#include <glm/gtc/quaternion.hpp>

using engine::NextFrame;
using engine::Ref;
using engine::SceneObject;
using engine::vec3;

namespace {

// The rise and dive loops turn seconds into progress by multiplying by 4, which is 1 / 0.25; a
// change to this or to kDiveDuration needs the matching factor changed too.
constexpr float kRiseDuration = 0.25f;
constexpr float kPause = 0.15f;
constexpr float kDiveDuration = 0.25f;
constexpr float kShrinkDuration = 0.5f;
// Destroyed this long after the dive, part-way through the shrink.
constexpr float kDestroyDelay = 0.1f;
constexpr float kSwell = 1.35f;
// The dive aims a little above the collector's origin.
const vec3 kDiveOffset(0.0f, 0.1f, 0.0f);

// Unscaled time, so slowing or pausing the game's clock does not slow the rise and the dive.
float FrameTime(const SceneObject& o) {
    return o.GetWorld().time.unscaledDeltaTime;
}

} // namespace

void MoneyMovement::Describe(engine::Fields<MoneyMovement>& f) {
    f.State("flying", &MoneyMovement::flying);
}

void MoneyMovement::MoneyCollectedMovement(Ref<SceneObject> player) {
    StartRoutine(MoneyStartGoingUp(player));
}

engine::Routine MoneyMovement::MoneyStartGoingUp(Ref<SceneObject> player) {
    // Set before the first wait, so a second start sees it even while the first is still rising.
    if (flying) co_return;
    flying = true;
    SceneObject& bill = Owner();
    SceneObject* look = bill.GetChild(0);
    SceneObject* collector = player.Get();
    // Without a collector or a visible bill there is nothing to fly: the money was already
    // counted, so the bill goes rather than hanging in the air.
    if (!collector || !look) {
        GetWorld().Destroy(bill);
        co_return;
    }
    const Ref<SceneObject> self(&bill);
    const Ref<SceneObject> lookRef(look);
    StartRoutine(Helper::ScaleChanger(self, vec3(1.0f), vec3(kSwell), kRiseDuration));

    engine::Random& random = GetWorld().random;
    float elapsed = 0.0f;
    vec3 start = bill.Position();
    const engine::quat startRotation = look->Rotation();
    const float rx = random.Range(-MaxExclusive, MaxExclusive);
    const float rz = random.Range(-MaxExclusive, MaxExclusive);
    const int height = random.Range(1, 2);
    const vec3 target = collector->Position() + vec3(rx, static_cast<float>(height), rz);
    const int a = random.Range(100, 230);
    const int b = random.Range(120, 260);
    const engine::quat targetRotation =
        engine::EulerToQuat(vec3(static_cast<float>(a), 180.0f, static_cast<float>(b)));

    while (elapsed < kRiseDuration) {
        elapsed += FrameTime(bill);
        // After 0.125 s t is 0.5, half way; a long frame is clamped to 1, where the target itself
        // is used and no rounding is left.
        const float t = engine::Clamp01(elapsed * 4.0f);
        bill.SetPosition(t >= 1.0f ? target : start + (target - start) * t);
        if (SceneObject* l = lookRef.Get()) l->SetRotation(glm::slerp(startRotation, targetRotation, t));
        co_await NextFrame{};
    }
    co_await engine::Wait(kPause);

    elapsed = 0.0f;
    // The dive starts from where the bill is now, and the shrink from its present scale, so
    // neither jumps after the pause.
    start = bill.Position();
    StartRoutine(Helper::ScaleChanger(self, bill.LocalScale(), vec3(0.0f), kShrinkDuration));
    while (elapsed < kDiveDuration) {
        SceneObject* c = player.Get();
        // A collector that vanishes ends the dive early, and the bill is still destroyed below.
        if (!c) break;
        elapsed += FrameTime(bill);
        const float t = engine::Clamp01(elapsed * 4.0f);
        const vec3 goal = c->Position() + kDiveOffset;
        bill.SetPosition(t >= 1.0f ? goal : start + (goal - start) * t);
        co_await NextFrame{};
    }
    // The shrink began with the dive, so after a full dive the bill goes about 0.35 s into its 0.5
    // s.
    GetWorld().Destroy(bill, kDestroyDelay);
}
