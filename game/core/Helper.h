#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/routine/Routine.h"

// Frame-by-frame motion without tweens. Each function only builds the routine; the caller starts
// it on one of its own components, which then owns it:
//     StartRoutine(Helper::ScaleChanger(Ref<SceneObject>(label), vec3(1), vec3(0), 0.25f));
//
// The first six share one clock: a step runs in the frame the routine is started and then once a
// frame; it adds the frame time to the elapsed time and applies t = elapsed / duration clamped to
// [0, 1]. The step that reaches the duration lands exactly on the end value, and the routine ends
// one frame later. A duration of 0 or less ends it at once without touching anything. An object
// destroyed while the routine waits ends it quietly, where its last step left it.
class Helper {
public:
    // Local scale from startScale to finishScale.
    static engine::Routine ScaleChanger(engine::Ref<engine::SceneObject> changeScaleObject,
                                        glm::vec3 startScale, glm::vec3 finishScale, float duration);
    // World Euler angles, each component on its own: 350 to 10 turns back through 340 degrees.
    static engine::Routine RotationChanger(engine::Ref<engine::SceneObject> changeRotationObject,
                                           glm::vec3 startRotation, glm::vec3 finishRotation, float duration);
    // World position in a straight line from where the object is to stopPos.
    static engine::Routine MovetoPoint(engine::Ref<engine::SceneObject> changePositionObject,
                                       glm::vec3 stopPos, float duration);
    // The same towards an object that may move: its position is read at every step.
    static engine::Routine MovetoMovingObject(engine::Ref<engine::SceneObject> changePositionObject,
                                              engine::Ref<engine::SceneObject> stopPos, float duration);
    // An arc towards a moving object about a centre one unit below the midpoint; the start and
    // the first offset stay fixed while the centre follows the target.
    static engine::Routine MovetoMovingObjectWithRising(engine::Ref<engine::SceneObject> changePositionObject,
                                                        engine::Ref<engine::SceneObject> stopPos,
                                                        float duration);
    // An arc to jumpPoint about a centre one unit below the midpoint: for two points at one height
    // d apart it rises sqrt(d * d / 4 + 1) - 1 above the straight line.
    static engine::Routine MovetoPointWithRising(engine::Ref<engine::SceneObject> changePositionObject,
                                                 glm::vec3 jumpPoint, float duration);
    // After 0.3 s, scales the children of transformObject to targetSize one at a time, the last
    // child first, each over fadeInOutDuration with 0.1 s between them: about
    // 0.3 + n * (fadeInOutDuration + 0.1) seconds for n children.
    static engine::Routine FadeIn(glm::vec3 targetSize, engine::Ref<engine::SceneObject> transformObject,
                                  float fadeInOutDuration);
};
