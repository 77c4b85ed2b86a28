#include "platform/sdl/gles/MeshData.h"

#include <cmath>

namespace platform {

using engine::vec3;

namespace {

constexpr float kPi = 3.14159265358979f;

std::uint16_t Add(MeshData& m, const vec3& p, const vec3& n) {
    m.vertices.push_back({p, n});
    return static_cast<std::uint16_t>(m.vertices.size() - 1);
}

// Two triangles over four corners given counter-clockwise seen from the side `normal` faces.
void AddQuad(MeshData& m, const vec3& a, const vec3& b, const vec3& c, const vec3& d, const vec3& normal) {
    const std::uint16_t i0 = Add(m, a, normal);
    const std::uint16_t i1 = Add(m, b, normal);
    const std::uint16_t i2 = Add(m, c, normal);
    const std::uint16_t i3 = Add(m, d, normal);
    m.indices.insert(m.indices.end(), {i0, i1, i2, i0, i2, i3});
}

MeshData Cube() {
    MeshData m;
    const float h = 0.5f;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            vec3 n(0.0f);
            n[axis] = sign;
            // Two axes spanning the face, ordered so that u x v = n.
            vec3 u(0.0f);
            vec3 v(0.0f);
            u[(axis + 1) % 3] = 1.0f;
            v[(axis + 2) % 3] = 1.0f;
            if (sign < 0.0f) std::swap(u, v);
            const vec3 c = n * h;
            AddQuad(m, c - u * h - v * h, c + u * h - v * h, c + u * h + v * h, c - u * h + v * h, n);
        }
    }
    return m;
}

// A surface of revolution about Y: `profile` gives (radius, height) points from the bottom pole
// to the top one, with the normal's (radial, vertical) parts.
MeshData Revolve(const std::vector<engine::vec4>& profile, int segments) {
    MeshData m;
    const int rings = static_cast<int>(profile.size());
    for (int r = 0; r < rings; ++r) {
        const engine::vec4 p = profile[static_cast<std::size_t>(r)];
        for (int s = 0; s <= segments; ++s) {
            const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            const float cx = std::cos(a);
            const float sz = std::sin(a);
            Add(m, vec3(p.x * cx, p.y, p.x * sz), glm::normalize(vec3(p.z * cx, p.w, p.z * sz)));
        }
    }
    const int stride = segments + 1;
    for (int r = 0; r + 1 < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const auto i0 = static_cast<std::uint16_t>(r * stride + s);
            const auto i1 = static_cast<std::uint16_t>(i0 + 1);
            const auto j0 = static_cast<std::uint16_t>(i0 + stride);
            const auto j1 = static_cast<std::uint16_t>(j0 + 1);
            // Angle grows from +X towards +Z, so going up a ring and along the angle winds
            // clockwise seen from outside: take the other order.
            m.indices.insert(m.indices.end(), {i0, j1, i1, i0, j0, j1});
        }
    }
    return m;
}

std::vector<engine::vec4> HemisphereRing(float centreY, float radius, int steps, bool top) {
    std::vector<engine::vec4> out;
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        const float phi = top ? t * 0.5f * kPi : -0.5f * kPi + t * 0.5f * kPi;
        const float c = std::cos(phi);
        const float s = std::sin(phi);
        out.push_back({radius * c, centreY + radius * s, c, s});
    }
    return out;
}

MeshData Sphere() {
    std::vector<engine::vec4> profile;
    const int rings = 16;
    for (int i = 0; i <= rings; ++i) {
        const float phi = -0.5f * kPi + kPi * static_cast<float>(i) / static_cast<float>(rings);
        profile.push_back({0.5f * std::cos(phi), 0.5f * std::sin(phi), std::cos(phi), std::sin(phi)});
    }
    return Revolve(profile, 24);
}

MeshData Capsule() {
    std::vector<engine::vec4> profile = HemisphereRing(-0.5f, 0.5f, 8, false);
    const std::vector<engine::vec4> top = HemisphereRing(0.5f, 0.5f, 8, true);
    profile.insert(profile.end(), top.begin(), top.end());
    return Revolve(profile, 24);
}

MeshData Cylinder() {
    MeshData m = Revolve({{0.5f, -1.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 1.0f, 0.0f}}, 24);
    const int segments = 24;
    for (float sign : {1.0f, -1.0f}) {
        const vec3 n(0.0f, sign, 0.0f);
        const std::uint16_t centre = Add(m, vec3(0.0f, sign, 0.0f), n);
        const std::uint16_t first = static_cast<std::uint16_t>(m.vertices.size());
        for (int s = 0; s <= segments; ++s) {
            const float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments);
            Add(m, vec3(0.5f * std::cos(a), sign, 0.5f * std::sin(a)), n);
        }
        for (int s = 0; s < segments; ++s) {
            const auto a = static_cast<std::uint16_t>(first + s);
            const auto b = static_cast<std::uint16_t>(a + 1);
            // Seen from above the angle runs clockwise (+X towards +Z), so the top cap takes
            // (centre, b, a) and the bottom one the reverse.
            if (sign > 0.0f)
                m.indices.insert(m.indices.end(), {centre, b, a});
            else
                m.indices.insert(m.indices.end(), {centre, a, b});
        }
    }
    return m;
}

MeshData Plane() {
    MeshData m;
    const float h = 5.0f;
    const vec3 n(0.0f, 1.0f, 0.0f);
    // Counter-clockwise seen from above: -X-Z, then -X+Z, +X+Z, +X-Z (Z x X = Y).
    AddQuad(m, vec3(-h, 0, -h), vec3(-h, 0, h), vec3(h, 0, h), vec3(h, 0, -h), n);
    m.twoSided = true;
    return m;
}

MeshData Quad() {
    MeshData m;
    const float h = 0.5f;
    const vec3 n(0.0f, 0.0f, -1.0f);
    // Facing -Z: counter-clockwise seen from -Z (Y x X = -Z).
    AddQuad(m, vec3(-h, -h, 0), vec3(-h, h, 0), vec3(h, h, 0), vec3(h, -h, 0), n);
    m.twoSided = true;
    return m;
}

} // namespace

MeshData BuildPrimitive(engine::MeshKind kind) {
    MeshData m;
    switch (kind) {
    case engine::MeshKind::Sphere: m = Sphere(); break;
    case engine::MeshKind::Cylinder: m = Cylinder(); break;
    case engine::MeshKind::Capsule: m = Capsule(); break;
    case engine::MeshKind::Plane: m = Plane(); break;
    case engine::MeshKind::Quad: m = Quad(); break;
    case engine::MeshKind::Cube:
    case engine::MeshKind::Named: m = Cube(); break;
    }
    for (const auto& v : m.vertices)
        m.boundingRadius = std::max(m.boundingRadius, glm::length(v.position));
    return m;
}

} // namespace platform
