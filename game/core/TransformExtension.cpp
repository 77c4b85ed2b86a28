/*
 * Changes an object's active state or parts of its transform; a null target makes each call do
 * nothing. The single-axis setters share two templates that receive the vector's accessors as
 * member pointers. SetComponent reads the vector, replaces one axis and writes it back, so the
 * other two stay. SetAlone starts from zero, so the other two are cleared. Axis 0, 1 and 2 mean x,
 * y and z in both.
 */
#include "game/core/TransformExtension.h"

#include "engine/core/SceneObject.h"

using engine::SceneObject;
using glm::vec3;

namespace {

// Reads one vector of the target, changes component `axis` and writes it back.
template <class Get, class Set>
void SetComponent(SceneObject* target, int axis, float value, Get get, Set set) {
    // Must come first, since the getter is called through this pointer.
    if (!target) return;
    vec3 v = (target->*get)();
    // The axis indexes the vector directly, so it has to be 0, 1 or 2. With axis 1 and value 9,
    // (1, 2, 3) becomes (1, 9, 3).
    v[axis] = value;
    (target->*set)(v);
}

// Needs no getter, because the old vector does not matter: axis 1 with value 9 writes (0, 9, 0)
// whatever was there.
template <class Set>
void SetAlone(SceneObject* target, int axis, float value, Set set) {
    if (!target) return;
    vec3 v(0.0f);
    v[axis] = value;
    (target->*set)(v);
}

// Member pointers of the transform's vectors, named once.
constexpr auto kPos = &SceneObject::Position;
// The auto type works only while the named SceneObject member has a single overload; adding a
// second one makes these constants ambiguous.
constexpr auto kSetPos = &SceneObject::SetPosition;
constexpr auto kLocalPos = &SceneObject::LocalPosition;
constexpr auto kSetLocalPos = &SceneObject::SetLocalPosition;
constexpr auto kEuler = &SceneObject::EulerAngles;
constexpr auto kSetEuler = &SceneObject::SetEulerAngles;
constexpr auto kLocalEuler = &SceneObject::LocalEulerAngles;
constexpr auto kSetLocalEuler = &SceneObject::SetLocalEulerAngles;
constexpr auto kLocalScale = &SceneObject::LocalScale;
constexpr auto kSetLocalScale = &SceneObject::SetLocalScale;

}  // namespace

void TransformExtension::SetActive(SceneObject* target, bool value) {
    if (target) target->SetActive(value);
}
void TransformExtension::SetScale(SceneObject* target, float x, float y, float z) {
    if (target) target->SetLocalScale(vec3(x, y, z));
}

void TransformExtension::ResetGlobalPos(SceneObject* target) {
    // Goes to the world origin, wherever the parent is.
    if (target) target->SetPosition(vec3(0.0f));
}
void TransformExtension::ResetLocalPos(SceneObject* target) {
    // Puts the object on its parent's origin, which need not be the world's.
    if (target) target->SetLocalPosition(vec3(0.0f));
}
void TransformExtension::ResetGlobalRot(SceneObject* target) {
    if (target) target->SetEulerAngles(vec3(0.0f));
}
void TransformExtension::ResetLocalRot(SceneObject* target) {
    if (target) target->SetLocalEulerAngles(vec3(0.0f));
}
void TransformExtension::ResetScale(SceneObject* target) {
    // One is the neutral scale; zero would collapse the object to a point.
    if (target) target->SetLocalScale(vec3(1.0f));
}

void TransformExtension::SetGlobalPosX(SceneObject* t, float x) {
    // Getter and setter must be of the same space: a local vector written back as a world one
    // would shift the other two axes as well.
    SetComponent(t, 0, x, kPos, kSetPos);
}
void TransformExtension::SetGlobalPosY(SceneObject* t, float y) {
    SetComponent(t, 1, y, kPos, kSetPos);
}
void TransformExtension::SetGlobalPosZ(SceneObject* t, float z) {
    SetComponent(t, 2, z, kPos, kSetPos);
}
void TransformExtension::SetLocalPosX(SceneObject* t, float x) {
    SetComponent(t, 0, x, kLocalPos, kSetLocalPos);
}
void TransformExtension::SetLocalPosY(SceneObject* t, float y) {
    SetComponent(t, 1, y, kLocalPos, kSetLocalPos);
}
void TransformExtension::SetLocalPosZ(SceneObject* t, float z) {
    SetComponent(t, 2, z, kLocalPos, kSetLocalPos);
}
void TransformExtension::SetGlobalEulerX(SceneObject* t, float x) {
    // The other two angles are written back as the getter reports them now, not as remembered from
    // an earlier call.
    SetComponent(t, 0, x, kEuler, kSetEuler);
}
void TransformExtension::SetGlobalEulerY(SceneObject* t, float y) {
    SetComponent(t, 1, y, kEuler, kSetEuler);
}
void TransformExtension::SetGlobalEulerZ(SceneObject* t, float z) {
    SetComponent(t, 2, z, kEuler, kSetEuler);
}
void TransformExtension::SetLocalEulerX(SceneObject* t, float x) {
    SetComponent(t, 0, x, kLocalEuler, kSetLocalEuler);
}
void TransformExtension::SetLocalEulerY(SceneObject* t, float y) {
    SetComponent(t, 1, y, kLocalEuler, kSetLocalEuler);
}
void TransformExtension::SetLocalEulerZ(SceneObject* t, float z) {
    SetComponent(t, 2, z, kLocalEuler, kSetLocalEuler);
}
void TransformExtension::SetLocalScaleX(SceneObject* t, float x) {
    // Calls for different axes add up: x = 2 and then y = 3 turn (1, 1, 1) into (2, 3, 1).
    SetComponent(t, 0, x, kLocalScale, kSetLocalScale);
}
void TransformExtension::SetLocalScaleY(SceneObject* t, float y) {
    SetComponent(t, 1, y, kLocalScale, kSetLocalScale);
}
void TransformExtension::SetLocalScaleZ(SceneObject* t, float z) {
    SetComponent(t, 2, z, kLocalScale, kSetLocalScale);
}

void TransformExtension::SetOnlyLocalPosX(SceneObject* Target, float PosX) {
    // Unlike SetLocalPosX, this zeroes y and z: (1, 2, 3) with PosX = 5 becomes (5, 0, 0). Calling
    // the X, Y and Z forms in a row therefore keeps only the last one's value.
    SetAlone(Target, 0, PosX, kSetLocalPos);
}
void TransformExtension::SetOnlyLocalPosY(SceneObject* Target, float PosY) {
    SetAlone(Target, 1, PosY, kSetLocalPos);
}
void TransformExtension::SetOnlyLocalPosZ(SceneObject* Target, float PosZ) {
    SetAlone(Target, 2, PosZ, kSetLocalPos);
}
void TransformExtension::SetOnlyGlobalEulerX(SceneObject* t, float x) {
    // Discards the world angles about y and z: (10, 20, 30) with x = 45 becomes (45, 0, 0).
    SetAlone(t, 0, x, kSetEuler);
}
void TransformExtension::SetOnlyGlobalEulerY(SceneObject* t, float y) {
    SetAlone(t, 1, y, kSetEuler);
}
void TransformExtension::SetOnlyGlobalEulerZ(SceneObject* t, float z) {
    SetAlone(t, 2, z, kSetEuler);
}
void TransformExtension::SetOnlyLocalEulerX(SceneObject* t, float x) {
    // Clears the other two angles relative to the parent, so the object is turned from its parent
    // about x alone.
    SetAlone(t, 0, x, kSetLocalEuler);
}
void TransformExtension::SetOnlyLocalEulerY(SceneObject* t, float y) {
    SetAlone(t, 1, y, kSetLocalEuler);
}
void TransformExtension::SetOnlyLocalEulerZ(SceneObject* t, float z) {
    SetAlone(t, 2, z, kSetLocalEuler);
}
