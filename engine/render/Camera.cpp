/*
 * Turns world points into window pixels and back, and makes the matrices for drawing. Both
 * directions rest on the owner's position and rotation and on the tangent of half the vertical
 * field of view, so a change to one must be mirrored in the other. Activation enters the camera in
 * the world's registry and deactivation takes it out; Main searches that registry.
 */
#include "engine/render/Camera.h"

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/render/CameraRegistry.h"
#include "engine/ui/UISystem.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

namespace engine {

namespace {

// A window of no height gives 1, which avoids a division by zero.
float Aspect(const vec2& screenSize) {
    return screenSize.y > 0.0f ? screenSize.x / screenSize.y : 1.0f;
}

} // namespace

void Camera::Describe(Fields<Camera>& f) {
    f.Field("isMain", &Camera::isMain).Field("fieldOfView", &Camera::fieldOfView);
    f.Field("nearClip", &Camera::nearClip).Field("farClip", &Camera::farClip);
    f.Field("backgroundColor", &Camera::backgroundColor);
}

Camera* Camera::Main(World& world) {
    // The registry takes the world as well because it walks the roots when several cameras are
    // marked main.
    return world.UI().Cameras().Main(world);
}

void Camera::OnActivate() {
    GetWorld().UI().Cameras().Add(*this);
}

void Camera::OnDeactivate() {
    GetWorld().UI().Cameras().Remove(*this);
}

vec3 Camera::WorldToScreenPoint(const vec3& worldPoint, const vec2& screenSize) const {
    return ProjectionFor(screenSize)(worldPoint);
}

Camera::ScreenProjection Camera::ProjectionFor(const vec2& screenSize) const {
    const SceneObject& o = Owner();
    ScreenProjection p;
    p.toCamera = glm::inverse(o.Rotation());
    p.origin = o.Position();
    p.tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
    p.aspect = Aspect(screenSize);
    p.screenSize = screenSize;
    return p;
}

vec3 Camera::ScreenProjection::operator()(const vec3& worldPoint) const {
    const vec3 local = toCamera * (worldPoint - origin);
    float z = local.z;
    // Keeps the divisor off zero with its sign intact; the returned depth is still the unclamped
    // local.z.
    if (std::fabs(z) < 1e-6f) z = z < 0.0f ? -1e-6f : 1e-6f;
    const float ndcX = local.x / (z * tanHalf * aspect);
    const float ndcY = local.y / (z * tanHalf);
    return vec3((ndcX + 1.0f) * 0.5f * screenSize.x, (ndcY + 1.0f) * 0.5f * screenSize.y, local.z);
}

vec3 Camera::ScreenToWorldPoint(const vec3& screenPoint, const vec2& screenSize) const {
    vec3 origin;
    vec3 direction;
    ScreenPointToRay(vec2(screenPoint), screenSize, origin, direction);
    // The ray's direction has unit length; scale it so that its forward part is the depth asked.
    const vec3 forward = Owner().Forward();
    const float along = glm::dot(direction, forward);
    // With a 90 degree view, 800x600 pixels and screen point (800, 300, 3), the local direction is
    // (0.8, 0, 0.6), so the ray is scaled by 3 / 0.6 = 5 and ends at local (4, 0, 3).
    return origin + direction * (std::fabs(along) > 1e-6f ? screenPoint.z / along : 0.0f);
}

void Camera::ScreenPointToRay(const vec2& screenPoint, const vec2& screenSize, vec3& origin,
                              vec3& direction) const {
    const SceneObject& o = Owner();
    const float tanHalf = std::tan(fieldOfView * 0.5f * kDegToRad);
    const float ndcX = screenSize.x > 0.0f ? screenPoint.x / screenSize.x * 2.0f - 1.0f : 0.0f;
    const float ndcY = screenSize.y > 0.0f ? screenPoint.y / screenSize.y * 2.0f - 1.0f : 0.0f;
    const vec3 local(ndcX * tanHalf * Aspect(screenSize), ndcY * tanHalf, 1.0f);
    origin = o.Position();
    direction = glm::normalize(o.Rotation() * local);
}

mat4 Camera::ViewMatrix() const {
    const SceneObject& o = Owner();
    // Scale is fixed at 1 so that the object's own scale does not distort the view.
    const mat4 cameraToWorld = TRS(o.Position(), o.Rotation(), vec3(1.0f));
    // The flip comes after the inverse: a point 5 in front has z = 5 in camera space and -5 in eye
    // space, as glm::perspective expects.
    return glm::scale(mat4(1.0f), vec3(1.0f, 1.0f, -1.0f)) * glm::inverse(cameraToWorld);
}

mat4 Camera::ProjectionMatrix(float aspect) const {
    return glm::perspective(fieldOfView * kDegToRad, aspect, nearClip, farClip);
}

} // namespace engine
