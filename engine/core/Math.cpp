/*
 * Implements the engine's rotation, interpolation and smoothing helpers on top of GLM. Degrees are
 * converted to radians on the way in and back on the way out. Degenerate input, such as
 * zero-length or parallel vectors, takes its own branch before anything is divided or normalized.
 * The functions hold no state; SmoothDamp keeps its velocity with the caller.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace engine {

quat EulerToQuat(const vec3& d) {
    const quat qx = glm::angleAxis(d.x * kDegToRad, vec3(1, 0, 0));
    const quat qy = glm::angleAxis(d.y * kDegToRad, vec3(0, 1, 0));
    const quat qz = glm::angleAxis(d.z * kDegToRad, vec3(0, 0, 1));
    return qy * qx * qz;  // applied to a vector: Z first, then X, then Y
}

namespace {
float Wrap360(float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    // Adding 360 to a tiny negative angle such as -0.000001 rounds to 360 itself, which is outside
    // [0, 360).
    if (r >= 360.0f - 1e-4f) r = 0.0f;
    return r;
}
}  // namespace

vec3 QuatToEuler(const quat& qIn) {
    const mat4 m = glm::mat4_cast(glm::normalize(qIn));
    // R = Ry * Rx * Rz; element m[col][row].
    const float sinPitch = -m[2][1];
    float x, y, z;
    // 0.99999 is the sine of about 89.74 degrees. Nearer to vertical, the atan2 arguments, all
    // scaled by the cosine of the pitch, shrink towards zero.
    if (std::fabs(sinPitch) < 0.99999f) {
        x = std::asin(std::clamp(sinPitch, -1.0f, 1.0f));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: pitch is ±90°, put all the remaining turn into yaw.
        x = sinPitch > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        // At pitch 90 only yaw minus roll can be read: yaw 50 with roll 20 comes back as yaw 30,
        // roll 0.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    return vec3(Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg));
}

quat LookRotation(const vec3& forward, const vec3& up) {
    const float len = glm::length(forward);
    if (len < kEpsilon) return kIdentityRotation;
    const vec3 f = forward / len;
    vec3 r = glm::cross(up, f);
    if (glm::length(r) < kEpsilon) {
        // Looking straight along up: any right vector perpendicular to f serves.
        r = glm::cross(vec3(0, 0, 1), f);
        // Reached when forward lies along Z, where the cross product above vanishes too.
        if (glm::length(r) < kEpsilon) r = vec3(1, 0, 0);
    }
    r = glm::normalize(r);
    const vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);
    return glm::normalize(glm::quat_cast(m));
}

vec3 SlerpVectors(const vec3& a, const vec3& b, float t) {
    const float la = glm::length(a), lb = glm::length(b);
    const float len = la + (lb - la) * t;
    // A zero vector has no direction to turn, so the blend is linear.
    if (la < kEpsilon || lb < kEpsilon) return a + (b - a) * t;
    const vec3 na = a / la, nb = b / lb;
    const float cosAngle = std::clamp(glm::dot(na, nb), -1.0f, 1.0f);
    const float angle = std::acos(cosAngle);
    if (angle < 1e-4f) return glm::normalize(na + (nb - na) * t) * len;
    vec3 axis = glm::cross(na, nb);
    if (glm::length(axis) < kEpsilon) {
        // Opposite directions: turn about any axis perpendicular to a.
        axis = glm::cross(na, vec3(0, 1, 0));
        if (glm::length(axis) < kEpsilon) axis = glm::cross(na, vec3(1, 0, 0));
    }
    // From (2,0,0) to (0,4,0) at t = 0.5 this turns 45 degrees about Z with length 3, giving about
    // (2.12, 2.12, 0).
    const quat q = glm::angleAxis(angle * t, glm::normalize(axis));
    return (q * na) * len;
}

vec3 MoveTowards(const vec3& current, const vec3& target, float maxDistance) {
    const vec3 d = target - current;
    const float dist = glm::length(d);
    // The second test keeps a zero distance out of the division when maxDistance is negative.
    if (dist <= maxDistance || dist < 1e-9f) return target;
    return current + d / dist * maxDistance;
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + (target > current ? maxDelta : -maxDelta);
}

float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x): smoothTime 0.5 and deltaTime 0.1 give omega 4, x 0.4 and decay 0.670.
    // From 0 at rest towards 10, the result is then about 0.62 and the velocity 10.7.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    const float maxChange = maxSpeed * smoothTime;
    change = std::clamp(change, -maxChange, maxChange);
    const float goal = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float result = goal + (change + temp) * decay;
    // Never overshoot the target.
    if ((target - current > 0.0f) == (result > target)) {
        result = target;
        // The result equals the target by now, so the velocity becomes 0 and the spring rests.
        velocity = deltaTime > 0 ? (result - target) / deltaTime : 0.0f;
    }
    return result;
}

// Each axis is smoothed alone, so maxSpeed limits each component, not the length of the motion.
vec3 SmoothDamp(const vec3& current, const vec3& target, vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed) {
    vec3 r;
    for (int i = 0; i < 3; ++i) r[i] = SmoothDamp(current[i], target[i], velocity[i], smoothTime, deltaTime, maxSpeed);
    return r;
}

// The shorter signed turn, within [-180, 180]: from 350 to 10, fmod leaves -340, which becomes 20.
float DeltaAngle(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }

mat4 TRS(const vec3& p, const quat& r, const vec3& s) {
    mat4 m = glm::mat4_cast(r);
    // Scaling the rotation's columns equals multiplying by a scale matrix on the right: points are
    // scaled first, then rotated, then moved.
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = vec4(p, 1.0f);
    return m;
}

}  // namespace engine
