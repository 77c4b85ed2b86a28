/*
 * Builds coroutines that move, turn or scale an object a little each frame. Each loop resolves its
 * Ref again after a wait, adds the frame's time, writes the blended value to the object and
 * yields. Along does the straight blends, while the two rising moves swing an offset around a
 * lowered centre with SlerpVectors. FadeIn runs the same kind of loop for one child after another.
 */
#include "game/core/Helper.h"

#include "engine/core/Math.h"
#include "engine/core/World.h"

using engine::NextFrame;
using engine::Ref;
using engine::Routine;
using engine::SceneObject;
using glm::vec3;

namespace {

const vec3 kUp(0.0f, 1.0f, 0.0f);

// Time comes from the object's own world, so a routine needs a live object before it can advance
// its clock.
float FrameTime(const SceneObject& o) {
    return o.GetWorld().time.deltaTime;
}

// The last step lands on `end` itself: start + (end - start) * 1 can miss it by a rounding.
vec3 Along(const vec3& start, const vec3& end, float t) {
    return t >= 1.0f ? end : start + (end - start) * t;
}

}  // namespace

Routine Helper::ScaleChanger(Ref<SceneObject> changeScaleObject, vec3 startScale, vec3 finishScale,
                             float duration) {
    float elapsedTime = 0.0f;
    // The test also guards the division below: the body runs only when duration is above 0.
    while (elapsedTime < duration) {
        // The object may have been destroyed during the last wait, so the raw pointer is taken
        // anew each step and not carried across co_await.
        SceneObject* o = changeScaleObject.Get();
        if (!o) co_return;
        elapsedTime += FrameTime(*o);
        // With a duration of 0.25 and frames of 0.1, t runs 0.4, 0.8, 1: the third step reaches
        // 0.3 and is clamped.
        o->SetLocalScale(Along(startScale, finishScale, engine::Clamp01(elapsedTime / duration)));
        co_await NextFrame{};
    }
}

Routine Helper::RotationChanger(Ref<SceneObject> changeRotationObject, vec3 startRotation,
                                vec3 finishRotation, float duration) {
    float elapsedTime = 0.0f;
    while (elapsedTime < duration) {
        SceneObject* o = changeRotationObject.Get();
        if (!o) co_return;
        elapsedTime += FrameTime(*o);
        // The blend begins at the given startRotation, so the first step overwrites whatever
        // rotation the object had.
        o->SetEulerAngles(Along(startRotation, finishRotation, engine::Clamp01(elapsedTime / duration)));
        co_await NextFrame{};
    }
}

Routine Helper::MovetoPoint(Ref<SceneObject> changePositionObject, vec3 stopPos, float duration) {
    float elapsedTime = 0.0f;
    bool started = false;
    vec3 start(0.0f);
    while (elapsedTime < duration) {
        SceneObject* o = changePositionObject.Get();
        if (!o) co_return;
        // The start is read in the first step, not when the routine is built. The flag keeps later
        // steps from starting over at the already moved position.
        if (!started) {
            start = o->Position();
            started = true;
        }
        elapsedTime += FrameTime(*o);
        o->SetPosition(Along(start, stopPos, engine::Clamp01(elapsedTime / duration)));
        co_await NextFrame{};
    }
}

Routine Helper::MovetoMovingObject(Ref<SceneObject> changePositionObject, Ref<SceneObject> stopPos,
                                   float duration) {
    float elapsedTime = 0.0f;
    bool started = false;
    vec3 start(0.0f);
    while (elapsedTime < duration) {
        SceneObject* o = changePositionObject.Get();
        SceneObject* target = stopPos.Get();
        if (!o || !target) co_return;
        if (!started) {
            start = o->Position();
            started = true;
        }
        elapsedTime += FrameTime(*o);
        // The blend runs from the fixed start to where the target is now. From 0, a target at 10
        // with t = 0.5 gives 5; if it has moved to 20 by t = 0.75, the next position is 15.
        o->SetPosition(Along(start, target->Position(), engine::Clamp01(elapsedTime / duration)));
        co_await NextFrame{};
    }
}

Routine Helper::MovetoMovingObjectWithRising(Ref<SceneObject> changePositionObject, Ref<SceneObject> stopPos,
                                             float duration) {
    float elapsedTime = 0.0f;
    bool started = false;
    vec3 start(0.0f);
    vec3 startOffset(0.0f);
    while (elapsedTime < duration) {
        SceneObject* o = changePositionObject.Get();
        SceneObject* target = stopPos.Get();
        if (!o || !target) co_return;
        const vec3 p = target->Position();
        if (!started) {
            start = o->Position();
            // Offset from the first centre to the start: going from (0, 0, 0) to (4, 0, 0), the
            // centre is (2, -1, 0) and the offset (-2, 1, 0).
            startOffset = start - ((start + p) * 0.5f - kUp);
            started = true;
        }
        elapsedTime += FrameTime(*o);
        const float t = engine::Clamp01(elapsedTime / duration);
        const vec3 centre = (start + p) * 0.5f - kUp;
        // Both offsets are relative to the centre, so it is added back. The final step takes the
        // target's position itself, free of rounding from the arc.
        o->SetPosition(t >= 1.0f ? p : centre + engine::SlerpVectors(startOffset, p - centre, t));
        co_await NextFrame{};
    }
}

Routine Helper::MovetoPointWithRising(Ref<SceneObject> changePositionObject, vec3 jumpPoint, float duration) {
    float elapsedTime = 0.0f;
    bool started = false;
    vec3 centre(0.0f);
    vec3 fromCentre(0.0f);
    vec3 toCentre(0.0f);
    while (elapsedTime < duration) {
        SceneObject* o = changePositionObject.Get();
        if (!o) co_return;
        // The destination is fixed here, so the centre and both offsets are worked out once.
        if (!started) {
            const vec3 start = o->Position();
            // Lowering the centre makes both offsets point upwards when the ends are level, so the
            // sweep passes above the midpoint. From (0, 0, 0) to (4, 0, 0) the offsets are (-2, 1,
            // 0) and (2, 1, 0), and the top is at sqrt(5) - 1, about 1.24.
            centre = (start + jumpPoint) * 0.5f - kUp;
            fromCentre = start - centre;
            toCentre = jumpPoint - centre;
            started = true;
        }
        elapsedTime += FrameTime(*o);
        const float t = engine::Clamp01(elapsedTime / duration);
        o->SetPosition(t >= 1.0f ? jumpPoint : centre + engine::SlerpVectors(fromCentre, toCentre, t));
        co_await NextFrame{};
    }
}

Routine Helper::FadeIn(vec3 targetSize, Ref<SceneObject> transformObject, float fadeInOutDuration) {
    co_await engine::Wait(0.3f);
    // The count is read afresh each time: children added or removed meanwhile count as they are.
    for (int i = 0;; ++i) {
        Ref<SceneObject> child;
        {
            // The raw parent pointer lives only in this block, so it cannot be used after a later
            // wait.
            const SceneObject* parent = transformObject.Get();
            if (!parent || i >= parent->ChildCount()) co_return;
            // Counts back from the end: with 3 children, i = 0, 1, 2 picks indexes 2, 1, 0.
            child = Ref<SceneObject>(parent->GetChild(parent->ChildCount() - i - 1));
        }
        // No wait lies between picking the child and this read, so it is used without a check. Its
        // scale is read only when its turn comes.
        const vec3 initial = child->LocalScale();
        float elapsedTime = 0.0f;
        // With a duration of 0 or less the loop is skipped: the child keeps its scale and only the
        // pause follows.
        while (elapsedTime < fadeInOutDuration) {
            SceneObject* c = child.Get();
            // A child destroyed during its own fade ends the whole routine, leaving the remaining
            // children unscaled.
            if (!c) co_return;
            elapsedTime += FrameTime(*c);
            c->SetLocalScale(Along(initial, targetSize, engine::Clamp01(elapsedTime / fadeInOutDuration)));
            co_await NextFrame{};
        }
        co_await engine::Wait(0.1f);
    }
}
