#include "engine/physics/Shape.h"

#include <algorithm>
#include <cmath>

namespace engine {

Shape Shape::Box(const vec3& center, const vec3 axes[3], const vec3& half) {
    Shape s;
    s.kind = Kind::Box;
    s.center = center;
    for (int i = 0; i < 3; ++i)
        s.axis[i] = axes[i];
    s.half = half;
    return s;
}

Shape Shape::Sphere(const vec3& center, float radius) {
    Shape s;
    s.kind = Kind::Sphere;
    s.center = s.a = s.b = center;
    s.radius = radius;
    return s;
}

Shape Shape::Capsule(const vec3& a, const vec3& b, float radius) {
    Shape s;
    s.kind = Kind::Capsule;
    s.center = 0.5f * (a + b);
    s.a = a;
    s.b = b;
    s.radius = radius;
    return s;
}

void Shape::Bounds(vec3& min, vec3& max) const {
    if (kind == Kind::Box) {
        const vec3 extent =
            glm::abs(axis[0]) * half.x + glm::abs(axis[1]) * half.y + glm::abs(Axis(2)) * half.z;
        min = center - extent;
        max = center + extent;
        return;
    }
    const vec3 a = A();
    const vec3 b = B();
    min = glm::min(a, b) - vec3(radius);
    max = glm::max(a, b) + vec3(radius);
}

float ClosestPointsOfSegments(const vec3& p0, const vec3& p1, const vec3& q0, const vec3& q1, vec3& onP,
                              vec3& onQ) {
    const vec3 d1 = p1 - p0;
    const vec3 d2 = q1 - q0;
    const vec3 r = p0 - q0;
    const float a = glm::dot(d1, d1);
    const float e = glm::dot(d2, d2);
    const float f = glm::dot(d2, r);
    float s = 0.0f;
    float t = 0.0f;
    if (a <= kEpsilon * kEpsilon && e <= kEpsilon * kEpsilon) {
        // both points
    } else if (a <= kEpsilon * kEpsilon) {
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        const float c = glm::dot(d1, r);
        if (e <= kEpsilon * kEpsilon) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            const float b = glm::dot(d1, d2);
            const float denom = a * e - b * b;
            // Parallel segments (denom 0): any s serves; start from p0 and let the clamps settle.
            s = denom > 1e-12f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0.0f) {
                t = 0.0f;
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    onP = p0 + d1 * s;
    onQ = q0 + d2 * t;
    const vec3 d = onP - onQ;
    return glm::dot(d, d);
}

namespace {

vec3 ToBoxSpace(const Shape& box, const vec3& p) {
    const vec3 d = p - box.center;
    return vec3(glm::dot(d, box.axis[0]), glm::dot(d, box.axis[1]), glm::dot(d, box.Axis(2)));
}

float SquaredDistanceToBox(const vec3& local, const vec3& half) {
    const vec3 outside = glm::max(glm::abs(local) - half, vec3(0.0f));
    return glm::dot(outside, outside);
}

// Whether the segment [p, q] (box space) passes through the box: slab clipping.
bool SegmentCrossesBox(const vec3& p, const vec3& q, const vec3& half) {
    float t0 = 0.0f;
    float t1 = 1.0f;
    const vec3 d = q - p;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-9f) {
            if (std::fabs(p[i]) > half[i]) return false;
            continue;
        }
        float ta = (-half[i] - p[i]) / d[i];
        float tb = (half[i] - p[i]) / d[i];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (t0 > t1) return false;
    }
    return true;
}

// Whether a segment comes within `r` of a box. The box grown by r on every side holds every
// point within r, so a segment that misses it is clear, and one through the box itself touches.
// In between: along the segment, the squared distance to the box is a sum of one square per axis
// on which the point lies outside the slab; between the parameters where the segment crosses a
// slab's faces that set is fixed, so the distance is one quadratic per piece, least at its
// stationary point clamped to the piece.
bool SegmentNearBox(const Shape& box, const vec3& a, const vec3& b, float r) {
    const vec3 p = ToBoxSpace(box, a);
    const vec3 d = ToBoxSpace(box, b) - p;
    const vec3& h = box.half;
    if (!SegmentCrossesBox(p, p + d, h + vec3(r))) return false;
    if (SegmentCrossesBox(p, p + d, h)) return true;
    float cuts[8];
    int n = 0;
    cuts[n++] = 0.0f;
    cuts[n++] = 1.0f;
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(d[i]) < 1e-12f) continue;
        for (const float face : {-h[i], h[i]}) {
            const float t = (face - p[i]) / d[i];
            if (t > 0.0f && t < 1.0f) cuts[n++] = t;
        }
    }
    std::sort(cuts, cuts + n);
    const float r2 = r * r;
    for (int k = 0; k + 1 < n; ++k) {
        const float t0 = cuts[k];
        const float t1 = cuts[k + 1];
        const float mid = 0.5f * (t0 + t1);
        float num = 0.0f;
        float den = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float x = p[i] + d[i] * mid;
            if (x > h[i])
                num += d[i] * (p[i] - h[i]);
            else if (x < -h[i])
                num += d[i] * (p[i] + h[i]);
            else
                continue;
            den += d[i] * d[i];
        }
        const float t = den > 0.0f ? std::clamp(-num / den, t0, t1) : t0;
        if (SquaredDistanceToBox(p + d * t, h) <= r2) return true;
    }
    return false;
}

// Separating-axis test of two oriented boxes: the 3 + 3 face normals and the 9 edge cross products.
bool BoxesOverlap(const Shape& s, const Shape& t) {
    const vec3 sa[3] = {s.axis[0], s.axis[1], s.Axis(2)};
    const vec3 ta[3] = {t.axis[0], t.axis[1], t.Axis(2)};
    float r[3][3];
    float absR[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            r[i][j] = glm::dot(sa[i], ta[j]);
            absR[i][j] = std::fabs(r[i][j]) + 1e-6f;
        }
    const vec3 d = t.center - s.center;
    const float tr[3] = {glm::dot(d, sa[0]), glm::dot(d, sa[1]), glm::dot(d, sa[2])};
    const vec3& a = s.half;
    const vec3& b = t.half;
    for (int i = 0; i < 3; ++i) {
        const float ra = a[i];
        const float rb = b[0] * absR[i][0] + b[1] * absR[i][1] + b[2] * absR[i][2];
        if (std::fabs(tr[i]) > ra + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        const float ra = a[0] * absR[0][j] + a[1] * absR[1][j] + a[2] * absR[2][j];
        const float rb = b[j];
        const float proj = tr[0] * r[0][j] + tr[1] * r[1][j] + tr[2] * r[2][j];
        if (std::fabs(proj) > ra + rb) return false;
    }
    for (int i = 0; i < 3; ++i) {
        const int i1 = (i + 1) % 3;
        const int i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            const int j1 = (j + 1) % 3;
            const int j2 = (j + 2) % 3;
            const float ra = a[i1] * absR[i2][j] + a[i2] * absR[i1][j];
            const float rb = b[j1] * absR[i][j2] + b[j2] * absR[i][j1];
            const float proj = tr[i2] * r[i1][j] - tr[i1] * r[i2][j];
            if (std::fabs(proj) > ra + rb) return false;
        }
    }
    return true;
}

} // namespace

bool Overlaps(const Shape& s, const Shape& t) {
    const bool sBox = s.kind == Shape::Kind::Box;
    const bool tBox = t.kind == Shape::Kind::Box;
    if (sBox && tBox) return BoxesOverlap(s, t);
    if (sBox || tBox) {
        const Shape& box = sBox ? s : t;
        const Shape& round = sBox ? t : s;
        if (round.kind == Shape::Kind::Sphere)
            return SquaredDistanceToBox(ToBoxSpace(box, round.center), box.half) <=
                   round.radius * round.radius;
        return SegmentNearBox(box, round.A(), round.B(), round.radius);
    }
    vec3 p, q;
    const float d2 = ClosestPointsOfSegments(s.A(), s.B(), t.A(), t.B(), p, q);
    const float r = s.radius + t.radius;
    return d2 <= r * r;
}

} // namespace engine
