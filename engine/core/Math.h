#pragma once

// GLM plus the few operations it lacks, in the engine's conventions: metres, seconds and degrees
// at the interface; Y up, +Z forward, +X right; Euler angles applied Z, then X, then Y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

#include <cstdint>
#include <cstring>

namespace engine {

using glm::mat4;
using glm::quat;
using glm::vec2;
using glm::vec3;
using glm::vec4;

using Color = glm::vec4;  // r, g, b, a in 0..1

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

// A float's bits, for comparing values bit for bit and hashing them. A memcpy rather than
// std::bit_cast, which the browser toolchain's standard library does not have yet.
inline std::uint32_t FloatBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
constexpr float kEpsilon = 1e-5f;

inline const quat kIdentityRotation{1.0f, 0.0f, 0.0f, 0.0f};

// Rotation from Euler angles in degrees (roll about Z first, then pitch about X, then yaw about Y).
quat EulerToQuat(const vec3& degrees);
// Euler angles in degrees, each in [0, 360), that EulerToQuat maps back to the same rotation.
vec3 QuatToEuler(const quat& q);
// Rotation whose forward (+Z) looks along `forward` with `up` as close to +Y as it can be.
quat LookRotation(const vec3& forward, const vec3& up = vec3(0, 1, 0));
// Direction along the great circle from a to b, length interpolated linearly.
vec3 SlerpVectors(const vec3& a, const vec3& b, float t);
vec3 MoveTowards(const vec3& current, const vec3& target, float maxDistance);
float MoveTowards(float current, float target, float maxDelta);
// Critically damped spring towards target; `velocity` carries the state between calls.
vec3 SmoothDamp(const vec3& current, const vec3& target, vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed = 1e30f);
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                 float maxSpeed = 1e30f);
float DeltaAngle(float fromDegrees, float toDegrees);
float Lerp(float a, float b, float t);
float Clamp01(float v);
float InverseLerp(float a, float b, float v);
mat4 TRS(const vec3& position, const quat& rotation, const vec3& scale);

}  // namespace engine
