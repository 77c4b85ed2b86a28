#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/data/Fields.h"

namespace engine {

class World;

// A camera looks along its object's forward axis (+Z) with +X to the right of the picture and +Y
// up. Screen points are pixels with the origin at the bottom left, y up, for a given window size;
// their z is the distance in front of the camera along its forward axis (negative behind it).
class Camera : public Component {
public:
    bool isMain = false;
    float fieldOfView = 60.0f; // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};

    static void Describe(Fields<Camera>& f);

    // The first active, enabled camera marked isMain in the loaded scenes (roots in order, each
    // depth-first), or null. Cheap enough for every frame: it reads the world's list of active
    // cameras, not the scene.
    static Camera* Main(World& world);

    vec3 WorldToScreenPoint(const vec3& worldPoint, const vec2& screenSize) const;
    // WorldToScreenPoint with what depends only on the camera and the screen worked out once,
    // for passes that project many points at a time (the corners of a label); the same results.
    struct ScreenProjection {
        quat toCamera = kIdentityRotation;
        vec3 origin{0.0f};
        float tanHalf = 1.0f;
        float aspect = 1.0f;
        vec2 screenSize{0.0f};
        vec3 operator()(const vec3& worldPoint) const;
    };
    ScreenProjection ProjectionFor(const vec2& screenSize) const;
    // The world point at a screen point and a distance (its z) in front of the camera.
    vec3 ScreenToWorldPoint(const vec3& screenPoint, const vec2& screenSize) const;
    // The ray from the camera through a screen point (unit direction).
    void ScreenPointToRay(const vec2& screenPoint, const vec2& screenSize, vec3& origin,
                          vec3& direction) const;

    // For the front-end: world to OpenGL eye space (looking down -Z), and eye to clip space.
    mat4 ViewMatrix() const;
    mat4 ProjectionMatrix(float aspect) const;

protected:
    void OnActivate() override;
    void OnDeactivate() override;
};

} // namespace engine
