#pragma once

namespace engine {
class SceneObject;
}

// One-line setters of a scene object's transform and active flag. A null target (a missing
// reference, a child index past the end) is ignored.
class TransformExtension {
public:
    static void SetActive(engine::SceneObject* target, bool value);
    static void SetScale(engine::SceneObject* target, float x, float y, float z);

    // World position, local position, world and local Euler angles to zero; local scale to one.
    static void ResetGlobalPos(engine::SceneObject* target);
    static void ResetLocalPos(engine::SceneObject* target);
    static void ResetGlobalRot(engine::SceneObject* target);
    static void ResetLocalRot(engine::SceneObject* target);
    static void ResetScale(engine::SceneObject* target);

    // One component replaced, the other two kept.
    static void SetGlobalPosX(engine::SceneObject* target, float x);
    static void SetGlobalPosY(engine::SceneObject* target, float y);
    static void SetGlobalPosZ(engine::SceneObject* target, float z);
    static void SetLocalPosX(engine::SceneObject* target, float x);
    static void SetLocalPosY(engine::SceneObject* target, float y);
    static void SetLocalPosZ(engine::SceneObject* target, float z);
    static void SetGlobalEulerX(engine::SceneObject* target, float x);
    static void SetGlobalEulerY(engine::SceneObject* target, float y);
    static void SetGlobalEulerZ(engine::SceneObject* target, float z);
    static void SetLocalEulerX(engine::SceneObject* target, float x);
    static void SetLocalEulerY(engine::SceneObject* target, float y);
    static void SetLocalEulerZ(engine::SceneObject* target, float z);
    static void SetLocalScaleX(engine::SceneObject* target, float x);
    static void SetLocalScaleY(engine::SceneObject* target, float y);
    static void SetLocalScaleZ(engine::SceneObject* target, float z);

    // The whole vector set to the axis times the value: the other two components become 0.
    static void SetOnlyLocalPosX(engine::SceneObject* Target, float PosX);
    static void SetOnlyLocalPosY(engine::SceneObject* Target, float PosY);
    static void SetOnlyLocalPosZ(engine::SceneObject* Target, float PosZ);
    static void SetOnlyGlobalEulerX(engine::SceneObject* target, float x);
    static void SetOnlyGlobalEulerY(engine::SceneObject* target, float y);
    static void SetOnlyGlobalEulerZ(engine::SceneObject* target, float z);
    static void SetOnlyLocalEulerX(engine::SceneObject* target, float x);
    static void SetOnlyLocalEulerY(engine::SceneObject* target, float y);
    static void SetOnlyLocalEulerZ(engine::SceneObject* target, float z);
};
